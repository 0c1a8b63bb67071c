// Every flow of the game's screens, walked by taps as a player would, headless: each run's state
// dump and the store it leaves behind say whether the flow did what the screens promise.
#include "pinflick_command.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pf_test_support::CommandOutcome;

// A shot of level 1 that knocks every pin down (found by playing it; the run is deterministic).
constexpr const char* kWinLevelOne = "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n";
// A shot of level 1 that leaves two of its six pins standing.
constexpr const char* kNearlyLevelOne = "wait 1\ndrag 0.5 0.6 0.53 0.3 0.3\nwait 8\n";
// A shot that rolls past every pin, and the wait until the next ball is back.
constexpr const char* kMiss = "drag 0.5 0.6 0.45 0.3 0.3\nwait 15\n";

// Gives each test its own scratch folder and store. Every Play in a test is a separate run on that
// same store, so coins, unlocks and switches carry over from one run to the next, while open
// screens and a level in progress do not.
class FlowTest : public testing::Test {
 protected:
  // Plays `script` headless on this test's store; the run's state dump (null when it failed).
  json Play(const std::string& script, std::vector<std::string> extra = {}) {
    const fs::path file = scratch_.Path() / ("script" + std::to_string(++runs_) + ".txt");
    std::ofstream(file) << script;
    const fs::path dump = scratch_.Path() / ("state" + std::to_string(runs_) + ".json");
    std::vector<std::string> args = {"--headless", "--script", file.string(), "--dump-state", dump.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    last_ = command_.Run(args);
    if (last_.status != 0) return json();
    // Parsing without exceptions: a broken dump gives a discarded value, which is no object
    // either, so the callers' is_object() check catches it just as it does a failed run.
    return json::parse(pf_test_support::ReadFileText(dump), nullptr, false);
  }
  void Set(const std::string& key, const std::string& value, bool asInt = false) {
    std::vector<std::string> args = {"prefs", "set", key, value};
    if (asInt) args.push_back("--int");
    ASSERT_EQ(command_.Run(args).status, 0);
  }
  std::map<std::string, std::string> Prefs() { return command_.Prefs(); }
  // A state without the field counts as no panels open. value() throws on a null state, so tests
  // check is_object() first.
  static json Panels(const json& state) { return state.value("activePanels", json::array()); }
  // The value of one entry of a progress record ("001,-1;002,-999").
  static std::string Entry(const std::string& record, const std::string& key) {
    std::istringstream in(record);
    for (std::string piece; std::getline(in, piece, ';');) {
      // The comma is part of the match, so key "00" does not hit "001,-1". For key "002" in
      // "001,-1;002,-999" the second piece matches, and the text after its first 4 characters,
      // "-999", is returned.
      if (piece.rfind(key + ",", 0) == 0) return piece.substr(key.size() + 1);
    }
    return "";
  }

  // Must stay above command_, whose initialiser takes its path: members are built in the order of
  // declaration.
  pf_test_support::ScratchFolder scratch_{"flow_tests"};
  pf_test_support::PinflickCommand command_{scratch_.Path()};
  CommandOutcome last_;
  int runs_ = 0;
};

TEST_F(FlowTest, StartLaunchWinAndNextLevel) {
  const json won = Play(std::string("tap ButtonStartGame\n") + kWinLevelOne);
  ASSERT_TRUE(won.is_object()) << last_.err;
  EXPECT_EQ(won["state"], "OverGame");
  EXPECT_EQ(Panels(won), json::array({"EndPanel"}));
  EXPECT_EQ(won["pinsStanding"], 0);
  auto prefs = Prefs();
  EXPECT_EQ(Entry(prefs["LevelData"], "002"), "-1") << "the next level is unlocked";
  EXPECT_GE(std::stoi(Entry(prefs["LevelData"], "001")), 1) << "stars recorded";
  EXPECT_EQ(prefs["Coin"], std::to_string(won["score"].get<int>())) << "every pin pays a coin";

  // The winning shot is for level 1, so this relies on a new run starting at level 1 even though
  // the first run unlocked level 2.
  const json next = Play(std::string("tap ButtonStartGame\n") + kWinLevelOne + "tap ButtonNextGame\nwait 1\n");
  ASSERT_TRUE(next.is_object()) << last_.err;
  EXPECT_EQ(next["currentLevel"], 2);
  EXPECT_EQ(next["state"], "RunGame");
  EXPECT_EQ(Panels(next), json::array({"GamePanel"}));
}

TEST_F(FlowTest, AfterAWinReplayPlaysTheSameLevelAndHomeMovesOn) {
  struct Case {
    const char* tap;
    int level;
    json panels;
    const char* state;
  };
  for (const Case& c : {Case{"ButtonRepeatGame", 1, json::array({"GamePanel"}), "RunGame"},
                        Case{"ButtonHome", 2, json::array({"MenuPanel"}), "ReadyGame"}}) {
    SCOPED_TRACE(c.tap);
    // Each case plays in a store of its own under the scratch folder; the win in the first would
    // otherwise already be recorded when the second starts.
    pf_test_support::PinflickCommand fresh(scratch_.Path() / c.tap);
    const fs::path script = scratch_.Path() / (std::string(c.tap) + ".txt");
    std::ofstream(script) << "tap ButtonStartGame\n" << kWinLevelOne << "tap " << c.tap << "\nwait 1\n";
    const fs::path dump = scratch_.Path() / (std::string(c.tap) + ".json");
    const auto o = fresh.Run({"--headless", "--script", script.string(), "--dump-state", dump.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    const json s = json::parse(pf_test_support::ReadFileText(dump));
    EXPECT_EQ(s["currentLevel"], c.level);
    EXPECT_EQ(Panels(s), c.panels);
    EXPECT_EQ(s["state"], c.state);
  }
}

// The shot that leaves two pins and the two misses use up all three balls. Each Play starts again
// from the menu, so the second run repeats those shots before it skips the offer.
TEST_F(FlowTest, RunningOutWithFewPinsLeftOffersTheReviveOnceAndSkippingFails) {
  const std::string outOfBalls = std::string("tap ButtonStartGame\n") + kNearlyLevelOne + kMiss + kMiss;
  const json offer = Play(outOfBalls);
  ASSERT_TRUE(offer.is_object()) << last_.err;
  EXPECT_EQ(offer["ballsLeft"], 0);
  EXPECT_EQ(offer["pinsStanding"], 2);
  EXPECT_EQ(offer["state"], "RunGame");
  EXPECT_EQ(Panels(offer), json::array({"GamePanel", "RevivePanel"}));

  const json failed = Play(outOfBalls + "tap BtnSkip\nwait 0.5\n");
  ASSERT_TRUE(failed.is_object()) << last_.err;
  EXPECT_EQ(failed["state"], "OverGame");
  EXPECT_EQ(Panels(failed), json::array({"EndPanel"}));
  // Six pins less two standing make 4. The offer run knocked down the same four, so 4 and not 8
  // also shows that a run cut off at the offer banks nothing.
  EXPECT_EQ(failed["coins"], 4) << "the pins knocked down still pay";
  EXPECT_EQ(Entry(Prefs()["LevelData"], "002"), "-999") << "a loss unlocks nothing";
}

TEST_F(FlowTest, MissingWithEveryBallLosesWithoutAnOffer) {
  const json lost = Play(std::string("tap ButtonStartGame\nwait 1\n") + kMiss + kMiss + kMiss);
  ASSERT_TRUE(lost.is_object()) << last_.err;
  EXPECT_EQ(lost["state"], "OverGame");
  EXPECT_EQ(Panels(lost), json::array({"EndPanel"}));
}

TEST_F(FlowTest, LevelMapOpensAnUnlockedLevelAndRefusesALockedOne) {
  // Buttons of one name are picked by an index from 0, so ButtonLevel 1 is level 2, still locked
  // in a fresh store.
  const json refused = Play("tap ButtonLevelMap\nwait 0.5\ntap ButtonLevel 1\nwait 0.5\n");
  ASSERT_TRUE(refused.is_object()) << last_.err;
  EXPECT_EQ(Panels(refused), json::array({"LevelPanel"}));
  EXPECT_EQ(refused["currentLevel"], 1);

  // Level 1 gets two stars, and -1 marks level 2 as unlocked but not yet won, so the same taps now
  // succeed.
  Set("LevelData", "001,2;002,-1");
  const json chosen = Play("tap ButtonLevelMap\nwait 0.5\ntap ButtonLevel 1\nwait 0.5\n");
  ASSERT_TRUE(chosen.is_object()) << last_.err;
  EXPECT_EQ(Panels(chosen), json::array({"MenuPanel"}));
  EXPECT_EQ(chosen["currentLevel"], 2);
  EXPECT_EQ(chosen["state"], "ReadyGame") << "the chosen level waits for the start button";
}

TEST_F(FlowTest, ShopSellsABallForItsPriceAndTheNextLaunchUsesIt) {
  const std::string buySecond = "tap ButtonBallMap\nwait 0.5\ntap ButtonSelect 1\nwait 0.5\n";
  // The second ball costs 20 coins.
  Set("Coin", "19", true);
  // 19 is one coin short and 20 below is the exact price, so the pair pins down the boundary: a
  // balance equal to the price buys and leaves 0.
  const json refused = Play(buySecond);
  ASSERT_TRUE(refused.is_object()) << last_.err;
  EXPECT_EQ(refused["coins"], 19);
  EXPECT_EQ(refused["charId"], "001");
  EXPECT_EQ(Entry(Prefs()["Characters"], "002"), "False");

  Set("Coin", "20", true);
  // A purchase leaves the shop open, hence the tap on ButtonClose. The run ends 0.2 s after the
  // drag, while the launched ball is still there for the dump to name.
  const json bought =
      Play(buySecond + "tap ButtonClose\ntap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 0.2\n");
  ASSERT_TRUE(bought.is_object()) << last_.err;
  EXPECT_EQ(bought["coins"], 0);
  EXPECT_EQ(bought["charId"], "002");
  EXPECT_EQ(Entry(Prefs()["Characters"], "002"), "True");
  EXPECT_EQ(bought["ballInPlay"], "meshes/ball_002.json");
}

// The launch spot shows the ball in use from the moment it is bought or chosen, and on every level
// load; the next launch is that ball.
struct LaunchBallCase {
  const char* name;
  const char* inUse;       // "CurrentCharId" before the run
  const char* characters;  // "Characters" before the run
  const char* levels;      // "LevelData" before the run
  const char* choose;      // the taps of the choice
  const char* toMenu;      // from the screen the choice leaves to the menu
  const char* shown;       // the ball then at the launch spot and launched
  int level;               // the current level then: a purchase loads none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it the struct would appear as raw bytes.
void PrintTo(const LaunchBallCase& c, std::ostream* os) { *os << c.name; }

class LaunchBallTest : public FlowTest, public testing::WithParamInterface<LaunchBallCase> {
 protected:
  // Overwrites all four records the cases depend on, so that a run starts from the same store
  // whatever the previous one bought or unlocked. 5000 coins cover the 20 for the second ball.
  void Prepare() {
    const LaunchBallCase& c = GetParam();
    Set("Coin", "5000", true);
    Set("CurrentCharId", c.inUse);
    Set("Characters", c.characters);
    Set("LevelData", c.levels);
  }
};

TEST_P(LaunchBallTest, TheLaunchSpotShowsTheBallInUseAtOnceAndLaunchesIt) {
  const LaunchBallCase& c = GetParam();
  Prepare();
  const json chosen = Play(c.choose);
  ASSERT_TRUE(chosen.is_object()) << last_.err;
  EXPECT_EQ(chosen["launchBall"], c.shown);
  EXPECT_EQ(chosen["currentLevel"], c.level);

  // The first run changed the store. Without this, the Bought case would find ball 002 already
  // unlocked: pressing it would return to the menu at once, and the tap on ButtonClose would have
  // no open shop to close.
  Prepare();
  const json launched =
      Play(std::string(c.choose) + c.toMenu + "tap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 0.2\n");
  ASSERT_TRUE(launched.is_object()) << last_.err;
  EXPECT_EQ(launched["ballInPlay"], "meshes/ball_" + std::string(c.shown) + ".json");
  EXPECT_EQ(launched["launchBall"], c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, LaunchBallTest,
    testing::Values(LaunchBallCase{"Bought", "001", "001,True;002,False", "001,-1",
                                   "tap ButtonBallMap\nwait 0.5\ntap ButtonSelect 1\nwait 0.5\n", "tap ButtonClose\n",
                                   "002", 1},
                    LaunchBallCase{"Chosen", "001", "001,True;002,True;003,True", "001,-1",
                                   "tap ButtonBallMap\nwait 0.5\ntap ButtonSelect 2\nwait 0.5\n", "", "003", 1},
                    LaunchBallCase{"LevelLoaded", "004", "001,True;004,True", "001,1;002,-1",
                                   "tap ButtonLevelMap\nwait 0.5\ntap ButtonLevel 1\nwait 0.5\n", "", "004", 2}),
    [](const testing::TestParamInfo<LaunchBallCase>& p) { return std::string(p.param.name); });

// The two keys have opposite senses: SoundOff is 1 when sound is off, Vibrate is 0 when vibration
// is off. Both begin switched on, so one tap each turns them off.
TEST_F(FlowTest, SoundAndVibrationSwitchesSurviveARestart) {
  const json set = Play("tap ButtonSetting\nwait 0.5\ntap ButtonSound\ntap ButtonVibrate\ntap ButtonClose\nwait 0.5\n");
  ASSERT_TRUE(set.is_object()) << last_.err;
  EXPECT_EQ(Panels(set), json::array({"MenuPanel"}));
  auto prefs = Prefs();
  EXPECT_EQ(prefs["SoundOff"], "1");
  EXPECT_EQ(prefs["Vibrate"], "0");

  const json restarted = Play("wait 0.5\n");
  ASSERT_TRUE(restarted.is_object()) << last_.err;
  EXPECT_EQ(restarted["soundOff"], true);
  EXPECT_EQ(restarted["vibrate"], false);
}

TEST_F(FlowTest, PauseStopsTheGameAndTheCountResumesItAfterThreeSeconds) {
  // The drag is the winning one of kWinLevelOne, and Show is tapped with no wait after it, so six
  // standing pins two seconds later mean the ball was held. The script's own waits go on at time
  // scale 0, or the run would never reach its end.
  const std::string paused = "tap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.5 0.3 0.3\ntap Show\nwait 2\n";
  const json p = Play(paused);
  ASSERT_TRUE(p.is_object()) << last_.err;
  EXPECT_EQ(p["state"], "PauseGame");
  EXPECT_EQ(p["timeScale"], 0.0);
  EXPECT_EQ(Panels(p), json::array({"GamePanel", "PausePanel"}));
  EXPECT_EQ(p["pinsStanding"], 6) << "the ball launched just before the pause has not reached the pins";

  // 2.5 s and 3.2 s lie on either side of the three-second count, which also shows that the count
  // runs while the time scale is 0.
  const json counting = Play(paused + "tap BtnUnPause\nwait 2.5\n");
  ASSERT_TRUE(counting.is_object()) << last_.err;
  EXPECT_EQ(counting["state"], "PauseGame");

  const json resumed = Play(paused + "tap BtnUnPause\nwait 3.2\n");
  ASSERT_TRUE(resumed.is_object()) << last_.err;
  EXPECT_EQ(resumed["state"], "RunGame");
  EXPECT_EQ(resumed["timeScale"], 1.0);
  EXPECT_EQ(Panels(resumed), json::array({"GamePanel"}));
}

TEST_F(FlowTest, TheFreeSpinPaysItsSegmentOnceAndIsNotOfferedAgain) {
  const json spun = Play("tap ButtonLuckyRoller\nwait 0.5\ntap ButtonRunRoller\nwait 15\ntap ButtonClose\nwait 0.5\n");
  ASSERT_TRUE(spun.is_object()) << last_.err;
  const std::vector<int> segments = {500, 50, 250, 20, 100, 10, 200, 30};
  const int coins = spun["coins"].get<int>();
  // Accepts whichever of the eight prizes the wheel stops on. The balance equals the prize because
  // the store began without coins.
  EXPECT_NE(std::find(segments.begin(), segments.end(), coins), segments.end()) << coins << " is no segment's prize";
  EXPECT_EQ(Prefs()["TotalSpinsCount"], "1");
  EXPECT_EQ(Panels(spun), json::array({"MenuPanel"}));

  // This run is meant to fail: a tap on a button that is not there ends it with a nonzero status,
  // and the name in the error text ties the failure to that button.
  Play("wait 0.5\ntap ButtonLuckyRoller\n");
  EXPECT_NE(last_.status, 0) << "the wheel's button is not on the menu until the next free spin";
  EXPECT_NE(last_.err.find("ButtonLuckyRoller"), std::string::npos) << last_.err;
  EXPECT_EQ(Prefs()["Coin"], std::to_string(coins));
}

TEST_F(FlowTest, TheDailyGiftPaysOncePerDay) {
  const json collected = Play("tap ButtonGift\nwait 0.5\ntap ButtonCollect\nwait 0.5\n");
  ASSERT_TRUE(collected.is_object()) << last_.err;
  EXPECT_EQ(collected["coins"], 50);
  EXPECT_EQ(Panels(collected), json::array({"MenuPanel"}));

  Play("wait 0.5\ntap ButtonGift\n");
  EXPECT_NE(last_.status, 0) << "no second gift on the same day";
  EXPECT_EQ(Prefs()["Coin"], "50");
}

// The rewarded videos, as the simulated ad networks play them unattended (--ads).
struct VideoCase {
  const char* mode;
  const char* state;
  int ballsLeft;
  json panels;
  int coins;
};

class ReviveVideoTest : public FlowTest, public testing::WithParamInterface<VideoCase> {};

// A reward keeps the level going with 3 balls, even when it arrives after the video closes;
// closing early loses the level; and when no video can be shown the offer stays open with 0 balls.
TEST_P(ReviveVideoTest, TheReviveVideoGrantsThreeBallsOnceOnlyWhenWatched) {
  const std::string script =
      std::string("tap ButtonStartGame\n") + kNearlyLevelOne + kMiss + kMiss + "wait 1\ntap BtnRevive\nwait 8\n";
  const json s = Play(script, {"--ads", GetParam().mode});
  ASSERT_TRUE(s.is_object()) << last_.err;
  EXPECT_EQ(s["state"], GetParam().state);
  EXPECT_EQ(s["ballsLeft"], GetParam().ballsLeft);
  EXPECT_EQ(Panels(s), GetParam().panels);
  // Read from the store: 0 while the level is still being played, since the knocked-down pins are
  // not paid yet, and 4 for close-early, where the level is lost with two of six pins standing.
  EXPECT_EQ(Prefs()["Coin"], std::to_string(GetParam().coins));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReviveVideoTest,
                         testing::Values(VideoCase{"watch", "RunGame", 3, json::array({"GamePanel"}), 0},
                                         VideoCase{"close-then-reward", "RunGame", 3, json::array({"GamePanel"}), 0},
                                         VideoCase{"close-early", "OverGame", 0, json::array({"EndPanel"}), 4},
                                         VideoCase{"none", "RunGame", 0, json::array({"GamePanel", "RevivePanel"}), 0},
                                         VideoCase{"fail-load", "RunGame", 0, json::array({"GamePanel", "RevivePanel"}),
                                                   0}),
                         [](const testing::TestParamInfo<VideoCase>& p) {
                           std::string name = p.param.mode;
                           // GoogleTest does not accept dashes in a parameter's name, so
                           // close-then-reward becomes close_then_reward.
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST_F(FlowTest, TheDoubleCoinVideoPaysTheLevelsCoinsOnceMore) {
  const std::string script = std::string("tap ButtonStartGame\n") + kWinLevelOne + "wait 1\ntap ButtonAds\nwait 8\n";
  const json s = Play(script, {"--ads", "watch"});
  ASSERT_TRUE(s.is_object()) << last_.err;
  EXPECT_EQ(s["coins"], 2 * 6) << "level 1's six pins pay six coins, twice";
  EXPECT_EQ(Panels(s), json::array({"MenuPanel"})) << "home a moment after the coins";
  EXPECT_EQ(s["currentLevel"], 2);
}

TEST_F(FlowTest, AnalyticsOfAPlaythroughReachBothNetworksInOrder) {
  Set("Coin", "500", true);
  const std::string script =
      std::string("tap ButtonStartGame\n") + kWinLevelOne + "wait 1\ntap ButtonAds\nwait 8\n" +
      "tap ButtonLevelMap\nwait 0.5\ntap ButtonLevel 0\nwait 0.5\ntap ButtonStartGame\n" + kNearlyLevelOne + kMiss +
      kMiss + "wait 1\ntap BtnRevive\nwait 8\n" +
      "tap Show\nwait 0.5\ntap BtnHome\nwait 0.5\ntap ButtonBallMap\nwait 0.5\ntap ButtonSelect 1\nwait 0.5\n";
  // Level 1 is won once and its coins doubled, then played again from the map as far as a revive
  // and left through the pause, so CompleteLevel_001 is expected only once.
  ASSERT_TRUE(Play(script, {"--ads", "watch"}).is_object()) << last_.err;
  std::map<std::string, std::vector<std::string>> bySdk;
  std::istringstream lines(pf_test_support::ReadFileText(command_.dataDir() / "analytics.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    const json e = json::parse(line);
    // Grouped by network in file order, so each network's own sequence is checked and the way the
    // two interleave is not.
    bySdk[e["sdk"].get<std::string>()].push_back(e["event"].get<std::string>());
  }
  const std::vector<std::string> expected = {"CompleteLevel_001", "AdsToDoubleCoin", "AdsToDoubleCoinOK",
                                             "AdsToRevive",       "AdsToReviveOK",   "PurchaseChar_002"};
  EXPECT_EQ(bySdk["keyed"], expected);
  EXPECT_EQ(bySdk["second"], expected);
}

}  // namespace
