// The pinflick command playing one shot from a script, headless, and dumping its state.
#include "game_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;

const fs::path kBinary = fs::path(PF_TEST_BINARY_DIR) / "app" / "pinflick";

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ScriptedShotTest : public testing::Test {
 protected:
  // A run of a fresh install with the shot's script; its state dump.
  nlohmann::json Run(const std::string& name) {
    const fs::path script = scratch_.Path() / "shot.txt";
    std::ofstream(script) << "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n";
    const fs::path data = scratch_.Path() / (name + "-data");
    const fs::path dump = scratch_.Path() / (name + ".json");
    const fs::path err = scratch_.Path() / (name + "-stderr.txt");
    const std::string command = Quoted(kBinary.string()) + " --headless --autostart --script " + Quoted(script.string()) +
                                " --data-dir " + Quoted(data.string()) + " --dump-state " + Quoted(dump.string()) +
                                " >/dev/null 2>" + Quoted(err.string());
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadText(err);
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
  EXPECT_EQ(first.value("pinsStanding", -1), initPins - score);

  const nlohmann::json second = Run("second");
  EXPECT_EQ(second, first) << "two runs of the same script ended differently";
}

}  // namespace
