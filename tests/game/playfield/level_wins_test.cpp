// The winning scripts the solver wrote for the shipped levels (docs/level-wins/NNN.txt, refreshed
// with `pinflick-levels validate --scripts docs/level-wins`): each, replayed by the pinflick
// command on its level, wins it. A change to the game's physics or to a level that breaks a proof
// shows here until the levels are solved again.
#include "game_test_support.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kWins = fs::path(PF_TEST_CONTENT_DIR) / ".." / "docs" / "level-wins";

std::vector<fs::path> WinningScripts() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kWins, ec)) {
    if (e.path().extension() == ".txt") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LevelWins, EachSolversScriptWinsItsLevel) {
  const auto scripts = WinningScripts();
  ASSERT_FALSE(scripts.empty()) << "no winning scripts in " << kWins;
  game_test::ScratchFolder scratch;
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    const int level = std::stoi(script.stem().string());
    pf_test_support::PinflickCommand pinflick(scratch.Path() / script.stem());
    const fs::path dump = scratch.Path() / (script.stem().string() + ".json");
    const auto run = pinflick.Run({"--headless", "--level", std::to_string(level), "--autostart", "--script",
                                   script.string(), "--dump-state", dump.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto state = nlohmann::json::parse(pf_test_support::ReadFileText(dump));
    EXPECT_EQ(state["currentLevel"], level);
    EXPECT_EQ(state["pinsStanding"], 0);
    EXPECT_EQ(state["state"], "OverGame");
    EXPECT_GE(state["ballsLeft"], 0);
  }
}

}  // namespace
