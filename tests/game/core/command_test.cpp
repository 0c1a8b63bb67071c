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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game_test::ReadText;
using game_test::ScratchFolder;
using game_test::fs::path;

using pf_test_support::CommandOutcome;

// Each test gets a new fixture, so it begins with its own empty scratch folder. Within one test
// the runs share a store, and that is how a value written by one command reaches the next. Tests
// that need a filled store therefore call RunGame first, even when they ignore the state it
// returns.
class CommandTest : public testing::Test {
 protected:
  CommandOutcome Run(const std::vector<std::string>& args) { return command_.Run(args); }

  // A headless run of 120 game frames; its state dump.
  nlohmann::json RunGame(std::vector<std::string> extra = {}) {
    // Later calls in the same test write to this same name, so compare two runs by their returned
    // json, not by the file.
    const path dump = scratch_.Path() / "s.json";
    std::vector<std::string> args = {"--headless", "--frames", "120", "--dump-state", dump.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandOutcome o = Run(args);
    // ASSERT macros cannot be used in a function that returns a value, so a failed run is recorded
    // here and the caller goes on.
    EXPECT_EQ(o.status, 0) << o.err;
    // With exceptions off, missing or broken text gives a discarded value instead of a throw.
    // Callers must check is_object() first, because value() throws on anything that is not an
    // object.
    return nlohmann::json::parse(ReadText(dump), nullptr, false);
  }

  std::vector<std::pair<std::string, std::string>> Dump() { return command_.PrefsLines(); }

  // A map keeps one entry per key, so a key listed twice disappears here. Look for duplicates in
  // the lines themselves.
  static std::map<std::string, std::string> AsMap(const std::vector<std::pair<std::string, std::string>>& lines) {
    return {lines.begin(), lines.end()};
  }

  // Must stay above command_, whose initialiser reads its path. Destruction runs the other way, so
  // the folder outlives the command.
  ScratchFolder scratch_;
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

TEST_F(CommandTest, HeadlessRunOfAFreshInstallEndsInTheMenu) {
  const auto state = RunGame();
  ASSERT_TRUE(state.is_object()) << "no state dump";
  // The expected balls and pins are read from the shipped catalogue, so editing the first level
  // does not break this test.
  const auto first = game_test::ReadFirstLevel(game_test::ReadShippedCatalogue());
  EXPECT_EQ(state.value("scene", ""), "game");
  EXPECT_EQ(state.value("state", ""), "ReadyGame");
  // The fallbacks passed to value() are wrong answers on purpose: -1 here, true for canShoot
  // below. A key missing from the dump then fails instead of passing by luck.
  EXPECT_EQ(state.value("currentLevel", -1), 1);
  EXPECT_EQ(state.value("coins", -1), 0);
  EXPECT_EQ(state.value("score", -1), 0);
  EXPECT_EQ(state.value("charId", ""), "001");
  EXPECT_EQ(state.value("canShoot", true), false);
  EXPECT_EQ(state.value("ballsLeft", -1), first.balls);
  EXPECT_EQ(state.value("initPins", -1), first.pins);
  EXPECT_EQ(state.value("pinsStanding", -1), first.pins);
  // The whole array is compared, so a second panel left open fails as well.
  EXPECT_EQ(state.value("activePanels", nlohmann::json()), nlohmann::json::array({"MenuPanel"}));
}

TEST_F(CommandTest, AutostartedRunIsPlayingWithTheGateOpen) {
  // The run's 120 frames have to outlast the delay between the start and the open gate; a much
  // shorter run could still report ReadyGame.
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
  // adjacent_find sees only neighbours, so this finds every duplicate only if the keys are sorted,
  // as checked just above.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key listed twice";

  const auto values = AsMap(lines);
  // "absent" keeps a missing key apart from a stored 0, and avoids the throw that at() would give.
  EXPECT_EQ(values.count("Coin") ? values.at("Coin") : "absent", "0");
  const auto expected = game_test::FreshRecords(game_test::ReadShippedCatalogue());
  for (const auto& [key, entries] : expected) {
    SCOPED_TRACE(key);
    // Has to be an ASSERT, since at() on the next line throws when the key is missing.
    ASSERT_EQ(values.count(key), 1u);
    EXPECT_EQ(game_test::ParseRecord(values.at(key)), entries);
  }
}

TEST_F(CommandTest, ValuesSetThroughPrefsReachTheNextRun) {
  RunGame();
  ASSERT_EQ(Run({"prefs", "set", "Coin", "40", "--int"}).status, 0);
  ASSERT_EQ(Run({"prefs", "set", "CurrentLevel", "2", "--int"}).status, 0);
  // Stored without --int, so the id stays text and keeps its leading zeros: "002", not 2.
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

// The derived class gives the parameterised test a suite of its own, as gtest wants one fixture
// class per suite, while Run and Dump stay available.
class PrefsSetIntTest : public CommandTest, public testing::WithParamInterface<const char*> {};

TEST_P(PrefsSetIntTest, RefusesAValueThatIsNotAWholeNumber) {
  // Leaves Coin at 0 in the store, the value that must still be there after the refusal.
  RunGame();
  const std::string value = GetParam();
  const CommandOutcome o = Run({"prefs", "set", "Coin", value, "--int"});
  EXPECT_NE(o.status, 0);
  // The quotes are part of the search, so for " 7" the message must hold ' 7' with its blank
  // intact.
  EXPECT_NE(o.err.find("'" + value + "'"), std::string::npos) << "the message should name the value: " << o.err;
  EXPECT_EQ(AsMap(Dump()).at("Coin"), "0") << "a refused value must leave the store alone";
}

// The cases catch a parser that stops early or wraps. "12abc" and "1.5" begin with a valid number,
// 2147483648 is one above the largest 32-bit int and -2147483649 one below the smallest.
INSTANTIATE_TEST_SUITE_P(Values, PrefsSetIntTest,
                         testing::Values("abc", "12abc", "1.5", "2147483648", "-2147483649", " 7", "0x10"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           // gtest accepts only letters, digits and underscores in a test name, so
                           // other characters become underscores: "1.5", third in the list, gives
                           // Value_1_5_2.
                           std::string name;
                           for (const char* c = p.param; *c; ++c) {
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           // The index keeps names unique when two values differ only in replaced
                           // characters.
                           return "Value_" + name + "_" + std::to_string(p.index);
                         });

// One refused command line. The name becomes part of the gtest name, so it must be unique and use
// only letters, digits and underscores.
struct RefusedFlag {
  const char* name;
  std::vector<std::string> args;
  const char* flag;       // the message names it
  const char* says = "";  // and says this too
};

class RefusedFlagTest : public CommandTest, public testing::WithParamInterface<RefusedFlag> {};

TEST_P(RefusedFlagTest, StopsBeforeTheGameNamingTheFlag) {
  const std::vector<std::string>& given = GetParam().args;
  std::vector<std::string> args = {"--headless"};
  // A case that brings its own --frames must not get a second one, or the value under test would
  // compete with the 1 added here.
  if (std::find(given.begin(), given.end(), "--frames") == given.end()) args.insert(args.end(), {"--frames", "1"});
  args.insert(args.end(), given.begin(), given.end());
  const CommandOutcome o = Run(args);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(GetParam().flag), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(GetParam().says), std::string::npos) << o.err;
  EXPECT_LT(o.err.size(), 300u) << "a refused flag deserves a short message: " << o.err;
  // No earlier run has used this test's folder, so a prefs.db found here could only come from the
  // refused run.
  EXPECT_FALSE(std::filesystem::exists(command_.dataDir() / "prefs.db")) << "a refused run must not touch the store";
}

// 18446744073709551615 is the largest unsigned 64-bit number, and the next case is one more. The
// script case uses the root folder because it exists without any set-up.
INSTANTIATE_TEST_SUITE_P(
    Flags, RefusedFlagTest,
    testing::Values(RefusedFlag{"WindowOneSide", {"--window", "540"}, "--window"},
                    RefusedFlag{"WindowTooSmall", {"--window", "10x10"}, "--window"},
                    RefusedFlag{"WindowTooLarge", {"--window", "540x90000"}, "--window"},
                    RefusedFlag{"WindowThreeSides", {"--window", "540x960x2"}, "--window"},
                    RefusedFlag{"WindowWords", {"--window", "wide"}, "--window"},
                    RefusedFlag{"StyleUnknown", {"--style", "pink"}, "--style"},
                    RefusedFlag{"LevelPastTheCatalogue", {"--level", "99999"}, "--level", "levels 1 to"},
                    RefusedFlag{"FramesNegative", {"--frames", "-1"}, "--frames", "whole number"},
                    RefusedFlag{"SeedNegative", {"--seed", "-1"}, "--seed", "18446744073709551615"},
                    RefusedFlag{"SeedPast64Bits", {"--seed", "18446744073709551616"}, "--seed"},
                    RefusedFlag{"DumpStateEmpty", {"--dump-state", ""}, "--dump-state"},
                    RefusedFlag{
                        "TimeServerNoPort", {"--time-server", "time.example:"}, "--time-server", "HOST[:PORT] or off"},
                    RefusedFlag{"TimeServerBadBracket", {"--time-server", "[::1"}, "--time-server"},
                    RefusedFlag{"ScriptIsAFolder", {"--script", "/"}, "--script", "folder"}),
    [](const testing::TestParamInfo<RefusedFlag>& p) { return std::string(p.param.name); });

// Runs a shell command line (the binary is $PINFLICK) from the scratch folder; its exit status.
int Shell(const path& scratch, const std::string& line) {
  const std::string binary = pf_test_support::ShellQuoted((path(PF_TEST_BINARY_DIR) / "app" / "pinflick").string());
  // The line is quoted whole for the inner sh, so $PINFLICK is expanded there, where the variable
  // is already set, and not by the outer shell.
  const std::string command = "cd " + pf_test_support::ShellQuoted(scratch.string()) + " && PINFLICK=" + binary +
                              " sh -c " + pf_test_support::ShellQuoted(line);
  // system() returns a wait status, not an exit status. A failed launch or a shell ended by a
  // signal becomes -1, which no real exit status (0 to 255) can equal.
  const int raw = std::system(command.c_str());
  return (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
}

// An empty --data-dir is a mistake, not a wish for the home folder's store.
TEST_F(CommandTest, EmptyDataDirIsRefusedAndTheHomeStoreLeftAlone) {
  // Only the path is made up here, never the folder, so finding it afterwards proves that the run
  // wrote there.
  const path home = scratch_.Path() / "home";
  // XDG_DATA_HOME is cleared so that a value from the tester's own environment cannot steer the
  // store elsewhere. The relative err.txt lands in the scratch folder because Shell changes to it
  // first.
  const int status = Shell(scratch_.Path(), "HOME=" + home.string() +
                                                " XDG_DATA_HOME= \"$PINFLICK\" --headless --frames 1 "
                                                "--data-dir '' 2>err.txt");
  EXPECT_NE(status, 0);
  EXPECT_NE(ReadText(scratch_.Path() / "err.txt").find("--data-dir"), std::string::npos)
      << ReadText(scratch_.Path() / "err.txt");
  EXPECT_FALSE(std::filesystem::exists(home)) << "nothing may be written to the home folder";
}

// Without --data-dir the store is found by the XDG rule: $XDG_DATA_HOME/pinflick when that is an
// absolute path, else $HOME/.local/share/pinflick (a relative XDG_DATA_HOME is ignored).
TEST_F(CommandTest, TheDefaultDataFolderFollowsTheXdgRule) {
  const path home = scratch_.Path() / "home";
  const path xdg = scratch_.Path() / "xdg";
  const struct {
    const char* name;
    std::string environment;
    path store;
  } kCases[] = {
      {"AbsoluteXdgDataHome", "XDG_DATA_HOME=" + xdg.string(), xdg / "pinflick"},
      {"RelativeXdgDataHome", "XDG_DATA_HOME=relative", home / ".local/share/pinflick"},
      {"NoXdgDataHome", "XDG_DATA_HOME=", home / ".local/share/pinflick"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made in advance, so the test is about which folder is chosen and not about whether it gets
    // created.
    std::filesystem::create_directories(c.store);
    const int status = Shell(scratch_.Path(), "HOME=" + home.string() + " " + c.environment +
                                                  " \"$PINFLICK\" prefs set Mark " + c.name + " 2>err.txt");
    EXPECT_EQ(status, 0) << ReadText(scratch_.Path() / "err.txt");
    EXPECT_TRUE(std::filesystem::exists(c.store / "prefs.db"));
    // Shell runs from the scratch folder, so a relative path wrongly used would appear here.
    EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / "relative")) << "a relative XDG_DATA_HOME is not used";
    // The last two cases expect the same folder. Without this removal, the prefs.db of the second
    // would let the third pass unearned.
    std::filesystem::remove_all(c.store);
  }
}

// A state dump that cannot be written (a full disk) fails the run, naming the file.
TEST_F(CommandTest, DumpToAFullDiskFailsTheRunNamingTheFile) {
  // On Linux /dev/full opens normally and fails on writing with "no space left", so the error has
  // to be noticed when the data goes out, not when the file is opened.
  const CommandOutcome o = Run({"--headless", "--frames", "1", "--dump-state", "/dev/full"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("cannot write \"/dev/full\""), std::string::npos) << o.err;
}

// The state dump written to the standard output lands after what a redirect already holds.
TEST_F(CommandTest, DumpToStandardOutputKeepsWhatTheOutputHeld) {
  const path out = scratch_.Path() / "out.txt";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // shell appends to it.
  std::ofstream(out) << "before\n";
  const int status = Shell(scratch_.Path(),
                           "\"$PINFLICK\" --headless --frames 1 --data-dir data --dump-state /dev/stdout "
                           ">>out.txt 2>err.txt");
  EXPECT_EQ(status, 0) << ReadText(scratch_.Path() / "err.txt");
  const std::string text = ReadText(out);
  // rfind with position 0 tests for a prefix. The ASSERT also guards the substr below, where 7 is
  // the length of "before\n".
  ASSERT_EQ(text.rfind("before\n", 0), 0u) << text;
  // The rest must be a single JSON document; a stray log line on standard output would make the
  // parse fail.
  const auto state = nlohmann::json::parse(text.substr(7), nullptr, false);
  ASSERT_TRUE(state.is_object()) << text;
  EXPECT_EQ(state.value("scene", ""), "game");
}

// A stored level past the catalogue (from an older game, or prefs set) is said once and mended:
// the run reports the level it plays, and the next run has nothing to say about it.
TEST_F(CommandTest, StoredLevelPastTheCatalogueIsMendedOnce) {
  RunGame();
  ASSERT_EQ(Run({"prefs", "set", "CurrentLevel", "99999", "--int"}).status, 0);
  // Levels count from 1, so the number of templates is also the number of the last level.
  const int last = static_cast<int>(game_test::ReadShippedCatalogue().levelTemplates.size());
  const path dump = scratch_.Path() / "s.json";
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first run" : "second run");
    const CommandOutcome o = Run({"--headless", "--frames", "1", "--dump-state", dump.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    // The loop variable doubles as the expected result: the message must be there in the first run
    // and gone in the second.
    EXPECT_EQ(o.err.find("CurrentLevel 99999") != std::string::npos, first) << o.err;
    EXPECT_EQ((o.out + o.err).find("not in the catalogue"), std::string::npos) << o.out << o.err;
    EXPECT_EQ(nlohmann::json::parse(ReadText(dump), nullptr, false).value("currentLevel", -1), last);
  }
  // The store itself must hold the mended number, which is why the second run stays quiet.
  EXPECT_EQ(AsMap(Dump()).at("CurrentLevel"), std::to_string(last));
}

// --time-server is asked at start-up, not when the game first wants the date, and says so.
TEST_F(CommandTest, TimeServerIsAskedAtStartUp) {
  // No answer is needed from that address. The run ends normally after its single frame, and only
  // the line saying that it is asking is looked for.
  const CommandOutcome o = Run({"--headless", "--frames", "1", "--time-server", "127.0.0.1:9"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE((o.out + o.err).find("independent clock: asking 127.0.0.1:9"), std::string::npos) << o.out << o.err;
}

}  // namespace
