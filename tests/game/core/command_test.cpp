// The pinflick command as support and scripted checks use it: a headless run that dumps its state,
// and the prefs subcommands on the store that run leaves behind.
#include "game_test_support.h"
#include "pinflick_command.h"
#include "shipped_content.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game_test::fs::path;
using game_test::ReadText;
using game_test::ScratchFolder;

using pf_test_support::CommandOutcome;

class CommandTest : public testing::Test {
 protected:
  CommandOutcome Run(const std::vector<std::string>& args) { return command_.Run(args); }

  // A headless run of 120 game frames; its state dump.
  nlohmann::json RunGame(std::vector<std::string> extra = {}) {
    const path dump = scratch_.Path() / "s.json";
    std::vector<std::string> args = {"--headless", "--frames", "120", "--dump-state", dump.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandOutcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::json::parse(ReadText(dump), nullptr, false);
  }

  std::vector<std::pair<std::string, std::string>> Dump() { return command_.PrefsLines(); }

  static std::map<std::string, std::string> AsMap(const std::vector<std::pair<std::string, std::string>>& lines) {
    return {lines.begin(), lines.end()};
  }

  ScratchFolder scratch_;
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

TEST_F(CommandTest, HeadlessRunOfAFreshInstallEndsInTheMenu) {
  const auto state = RunGame();
  ASSERT_TRUE(state.is_object()) << "no state dump";
  const auto first = game_test::ReadFirstLevel(game_test::ReadShippedCatalogue());
  EXPECT_EQ(state.value("scene", ""), "game");
  EXPECT_EQ(state.value("state", ""), "ReadyGame");
  EXPECT_EQ(state.value("currentLevel", -1), 1);
  EXPECT_EQ(state.value("coins", -1), 0);
  EXPECT_EQ(state.value("score", -1), 0);
  EXPECT_EQ(state.value("charId", ""), "001");
  EXPECT_EQ(state.value("canShoot", true), false);
  EXPECT_EQ(state.value("ballsLeft", -1), first.balls);
  EXPECT_EQ(state.value("initPins", -1), first.pins);
  EXPECT_EQ(state.value("pinsStanding", -1), first.pins);
  EXPECT_EQ(state.value("activePanels", nlohmann::json()), nlohmann::json::array({"MenuPanel"}));
}

TEST_F(CommandTest, AutostartedRunIsPlayingWithTheGateOpen) {
  const auto state = RunGame({"--autostart"});
  ASSERT_TRUE(state.is_object()) << "no state dump";
  EXPECT_EQ(state.value("state", ""), "RunGame");
  EXPECT_EQ(state.value("canShoot", false), true);
  EXPECT_EQ(state.value("activePanels", nlohmann::json()), nlohmann::json::array({"GamePanel"}));
}

TEST_F(CommandTest, PrefsDumpListsTheFreshInstallSortedByKey) {
  RunGame();
  const auto lines = Dump();
  std::vector<std::string> keys;
  for (const auto& [key, value] : lines) keys.push_back(key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << testing::PrintToString(keys);
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key listed twice";

  const auto values = AsMap(lines);
  EXPECT_EQ(values.count("Coin") ? values.at("Coin") : "absent", "0");
  const auto expected = game_test::FreshRecords(game_test::ReadShippedCatalogue());
  for (const auto& [key, entries] : expected) {
    SCOPED_TRACE(key);
    ASSERT_EQ(values.count(key), 1u);
    EXPECT_EQ(game_test::ParseRecord(values.at(key)), entries);
  }
}

TEST_F(CommandTest, ValuesSetThroughPrefsReachTheNextRun) {
  RunGame();
  ASSERT_EQ(Run({"prefs", "set", "Coin", "40", "--int"}).status, 0);
  ASSERT_EQ(Run({"prefs", "set", "CurrentLevel", "2", "--int"}).status, 0);
  ASSERT_EQ(Run({"prefs", "set", "CurrentCharId", "002"}).status, 0);
  const auto values = AsMap(Dump());
  EXPECT_EQ(values.at("Coin"), "40");
  EXPECT_EQ(values.at("CurrentLevel"), "2");
  EXPECT_EQ(values.at("CurrentCharId"), "002");

  const auto state = RunGame();
  ASSERT_TRUE(state.is_object()) << "no state dump";
  EXPECT_EQ(state.value("coins", -1), 40);
  EXPECT_EQ(state.value("currentLevel", -1), 2);
  EXPECT_EQ(state.value("charId", ""), "002");
}

class PrefsSetIntTest : public CommandTest, public testing::WithParamInterface<const char*> {};

TEST_P(PrefsSetIntTest, RefusesAValueThatIsNotAWholeNumber) {
  RunGame();
  const std::string value = GetParam();
  const CommandOutcome o = Run({"prefs", "set", "Coin", value, "--int"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("'" + value + "'"), std::string::npos) << "the message should name the value: " << o.err;
  EXPECT_EQ(AsMap(Dump()).at("Coin"), "0") << "a refused value must leave the store alone";
}

INSTANTIATE_TEST_SUITE_P(Values, PrefsSetIntTest,
                         testing::Values("abc", "12abc", "1.5", "2147483648", "-2147483649", " 7", "0x10"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string name;
                           for (const char* c = p.param; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return "Value_" + name + "_" + std::to_string(p.index);
                         });

struct RefusedFlag {
  const char* name;
  std::vector<std::string> args;
  const char* flag;  // the message names it
};

class RefusedFlagTest : public CommandTest, public testing::WithParamInterface<RefusedFlag> {};

TEST_P(RefusedFlagTest, StopsBeforeTheGameNamingTheFlag) {
  std::vector<std::string> args = {"--headless", "--frames", "1"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const CommandOutcome o = Run(args);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(GetParam().flag), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(command_.dataDir() / "prefs.db")) << "a refused run must not touch the store";
}

INSTANTIATE_TEST_SUITE_P(Flags, RefusedFlagTest,
                         testing::Values(RefusedFlag{"WindowOneSide", {"--window", "540"}, "--window"},
                                         RefusedFlag{"WindowTooSmall", {"--window", "10x10"}, "--window"},
                                         RefusedFlag{"WindowTooLarge", {"--window", "540x90000"}, "--window"},
                                         RefusedFlag{"WindowThreeSides", {"--window", "540x960x2"}, "--window"},
                                         RefusedFlag{"WindowWords", {"--window", "wide"}, "--window"},
                                         RefusedFlag{"StyleUnknown", {"--style", "pink"}, "--style"}),
                         [](const testing::TestParamInfo<RefusedFlag>& p) { return std::string(p.param.name); });

}  // namespace
