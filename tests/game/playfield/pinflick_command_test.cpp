// The pinflick command playing one shot from a script, headless, and dumping its state; and the
// first gesture a new player makes, on every screen shape: a pull from the ball where the state
// dump says it shows, straight down to the screen's bottom edge.
#include "game_test_support.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;

class ScriptedShotTest : public testing::Test {
 protected:
  // A run of a fresh install with the shot's script; its state dump.
  nlohmann::json Run(const std::string& name) {
    const fs::path script = scratch_.Path() / "shot.txt";
    std::ofstream(script) << "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n";
    const pf_test_support::PinflickCommand command(scratch_.Path() / name);
    const fs::path dump = scratch_.Path() / (name + ".json");
    const auto o =
        command.Run({"--headless", "--autostart", "--script", script.string(), "--dump-state", dump.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::json::parse(ReadText(dump), nullptr, false);
  }

  game_test::ScratchFolder scratch_;
};

class FirstPullTest : public testing::TestWithParam<const char*> {
 protected:
  // A headless run of level 1 on a `--window` of this test's shape, with `script`; its state dump.
  nlohmann::json Run(const std::string& name, const std::string& script) {
    const fs::path file = scratch_.Path() / (name + ".txt");
    std::ofstream(file) << script;
    const pf_test_support::PinflickCommand command(scratch_.Path() / name);
    const fs::path dump = scratch_.Path() / (name + ".json");
    const auto o = command.Run({"--headless", "--autostart", "--window", GetParam(), "--script", file.string(),
                                "--dump-state", dump.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::json::parse(ReadText(dump), nullptr, false);
  }

  game_test::ScratchFolder scratch_;
};

TEST_P(FirstPullTest, APullFromTheBallToTheBottomEdgeLaunchesIt) {
  // The camera has settled on the view from above two seconds after the start.
  const nlohmann::json before = Run("look", "wait 2\n");
  ASSERT_TRUE(before.is_object()) << "no state dump";
  const nlohmann::json spot = before.value("launchSpot", nlohmann::json());
  ASSERT_TRUE(spot.is_array() && spot.size() == 2) << before.dump();
  const double x = spot[0].get<double>(), y = spot[1].get<double>();
  EXPECT_NEAR(x, 0.5, 0.01) << "the ball waits in the middle of the lane";
  const int balls = before.value("ballsLeft", -1);

  const nlohmann::json after = Run("pull", "wait 2\ndrag " + std::to_string(x) + " " + std::to_string(y) + " " +
                                               std::to_string(x) + " 0 0.3\nwait 0.2\n");
  EXPECT_EQ(after.value("ballsLeft", -1), balls - 1) << "a pull of " << y << " of the screen's height launched nothing";
  EXPECT_NE(after.value("ballInPlay", ""), "");
}

INSTANTIATE_TEST_SUITE_P(Shapes, FirstPullTest, testing::Values("720x960", "540x960", "540x1260"), [](const auto& p) {
  std::string name = p.param;
  std::replace(name.begin(), name.end(), 'x', '_');
  return name;
});

TEST_F(ScriptedShotTest, OneShotSpendsABallAndScoresEachPinItKnocksDown) {
  const nlohmann::json first = Run("first");
  ASSERT_TRUE(first.is_object()) << "no state dump";
  EXPECT_EQ(first.value("scene", ""), "game");
  const int initPins = first.value("initPins", 0);
  const int score = first.value("score", -1);
  EXPECT_EQ(initPins, 6);
  EXPECT_EQ(first.value("ballsLeft", -1), 2);
  EXPECT_GT(score, 0);
  // One point a pin: a score of 4 from 6 pins must leave 2 standing.
  EXPECT_EQ(first.value("pinsStanding", -1), initPins - score);

  const nlohmann::json second = Run("second");
  EXPECT_EQ(second, first) << "two runs of the same script ended differently";
}

}  // namespace
