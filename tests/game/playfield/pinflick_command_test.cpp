// The pinflick command playing one shot from a script, headless, and dumping its state.
#include "game_test_support.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;

// Each run writes a three-line script, starts the command on a data folder of its own and parses
// the state it dumped. The test checks the first dump by its numbers, then wants an equal one from
// a second run.
class ScriptedShotTest : public testing::Test {
 protected:
  // A run of a fresh install with the shot's script; its state dump.
  nlohmann::json Run(const std::string& name) {
    const fs::path script = scratch_.Path() / "shot.txt";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the command reads it.
    std::ofstream(script) << "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n";
    const pf_test_support::PinflickCommand command(scratch_.Path() / name);
    const fs::path dump = scratch_.Path() / (name + ".json");
    const auto o = command.Run({"--headless", "--autostart", "--script", script.string(), "--dump-state", dump.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    // With exceptions off, unreadable text becomes a discarded value, which the caller's
    // is_object() check reports.
    return nlohmann::json::parse(ReadText(dump), nullptr, false);
  }

  game_test::ScratchFolder scratch_;
};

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
