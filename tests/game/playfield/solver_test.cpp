// The level solver: a try plays the real game headless and writes the script that replays it, a
// replay of that script by the pinflick command ends the same way, the pool gives results back
// in the order of its jobs, and the fairness rules name what is wrong with a level.
#include "game_test_support.h"
#include "solver.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pinflick::solver;
using game_test::ScratchFolder;

// Solver results are held against the game itself: a replay case gives its shots to PlayTry, runs
// the returned script through the command and compares the dumped state with the try's counts. The
// pool, drag line and catalogue tests check the smaller steps on fixed inputs. The fairness tests
// spoil one good LevelReport at a time and read back the problem lines.
const fs::path kContent = PF_TEST_CONTENT_DIR;

// The expected verdict holds after the last shot, and both the try and its replay are compared
// with it.
struct ReplayCase {
  const char* name;
  int level;
  std::vector<Shot> shots;
  bool won;
};

class SolverReplayTest : public testing::TestWithParam<ReplayCase> {
 protected:
  ScratchFolder scratch_;
};

// The try's verdict and the replay's agree, pin for pin: the solver's proofs hold for the game.
TEST_P(SolverReplayTest, TheTrysScriptReplaysToTheSameEnd) {
  const ReplayCase& c = GetParam();
  const TryResult r = PlayTry(kContent, c.level, c.shots, scratch_.Path() / "try");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.won, c.won);
  // All shots must have been played, so the two-shot case has to get past its miss before the
  // straight ball wins.
  EXPECT_EQ(r.shots, static_cast<int>(c.shots.size()));
  EXPECT_EQ(r.turnFrames.size(), c.shots.size());
  for (int t : r.turnFrames) EXPECT_GT(t, 0);

  const fs::path script = scratch_.Path() / "script.txt";
  std::ofstream(script) << r.script;
  pf_test_support::PinflickCommand pinflick(scratch_.Path() / "replay");
  const fs::path dump = scratch_.Path() / "state.json";
  const auto run = pinflick.Run({"--headless", "--level", std::to_string(c.level), "--autostart", "--script", script.string(),
                                 "--dump-state", dump.string()});
  // Checked before parsing, since this parse throws on a missing or broken dump.
  ASSERT_EQ(run.status, 0) << run.err;
  const auto state = nlohmann::json::parse(pf_test_support::ReadFileText(dump));
  EXPECT_EQ(state["pinsStanding"], r.standing);
  EXPECT_EQ(state["ballsLeft"], r.balls - r.shots);
  // A single miss leaves balls to play, so the level is still running when the script ends.
  EXPECT_EQ(state["state"], c.won ? "OverGame" : "RunGame");
}

INSTANTIATE_TEST_SUITE_P(Tries, SolverReplayTest,
                         testing::Values(ReplayCase{"StraightAtTheRack", 1, {{0, 240, 0}}, true},
                                         ReplayCase{"WideOfTheRackThenStraight", 1, {{90, 240, 0}, {0, 200, 12}}, true},
                                         ReplayCase{"WideOfTheRack", 1, {{90, 240, 0}}, false}),
                         [](const testing::TestParamInfo<ReplayCase>& p) { return std::string(p.param.name); });

TEST(SolverTry, ALevelOutsideTheListIsAnErrorAndAMissCountsNoPins) {
  ScratchFolder scratch;
  EXPECT_NE(PlayTry(kContent, 999, {}, scratch.Path() / "a").error, "");
  const TryResult miss = PlayTry(kContent, 1, {{200, 240, 0}}, scratch.Path() / "b");
  ASSERT_EQ(miss.error, "");
  EXPECT_FALSE(miss.over);
  EXPECT_EQ(miss.down(), 0);
  EXPECT_EQ(miss.initPins, miss.standing);
  // The size is asserted first because the next check indexes the only entry.
  ASSERT_EQ(miss.turnFrames.size(), 1u);
  // A ball that leaves the lane ends its turn at once, not after it has fallen a while.
  EXPECT_LT(miss.turnFrames[0], 3 * kFramesPerSecond);
}

TEST(SolverPool, ResultsComeBackInTheOrderOfTheJobs) {
  TryPool pool(kContent, 2, fs::path(PF_TEST_BINARY_DIR) / "tools" / "pinflick-levels");
  // Only the second job is aimed to win and only the third has no shots, so a shifted order shows.
  // An empty shot list is still a job: it returns without error and counts as a try.
  const std::vector<TryPool::Job> jobs{{1, {{200, 240, 0}}}, {1, {{0, 240, 0}}}, {1, {}}, {1, {{-200, 240, 0}}}};
  const auto results = pool.Run(jobs);
  ASSERT_EQ(results.size(), jobs.size());
  for (const auto& r : results) EXPECT_EQ(r.error, "");
  EXPECT_EQ(results[0].shots, 1);
  EXPECT_FALSE(results[0].won);
  EXPECT_TRUE(results[1].won);
  EXPECT_EQ(results[2].shots, 0);
  EXPECT_EQ(results[3].shots, 1);
  EXPECT_EQ(pool.triesRun(), jobs.size());
}

TEST(SolverScript, APullIsADragFromTheStartPointByItsPixels) {
  // 540 x 960: start (270, 576); a pull of (dx, dz) ends at (270 - dx, 576 - dz).
  EXPECT_EQ(DragLine({0, 240, 0}), "drag 0.500000 0.600000 0.500000 0.350000 0.100000\n");
  // Worked through: (270 - 54) / 540 = 0.4 and (576 - 96) / 960 = 0.5. The shot's third number, 7,
  // leaves the line unchanged.
  EXPECT_EQ(DragLine({54, 96, 7}), "drag 0.500000 0.600000 0.400000 0.500000 0.100000\n");
  EXPECT_EQ(DragLine({-27, 192, 0}), "drag 0.500000 0.600000 0.550000 0.400000 0.100000\n");
}

TEST(SolverCatalogue, ALevelFileIsNumberedByItsPlaceInTheGamesList) {
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Levels/001.json"), 1);
  // The detour through ".." must still lead to entry 12; a file that is no level gives 0.
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Levels/../Levels/012.json"), 12);
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Bowling.json"), 0);
}

// One text fragment for each expected problem, in the order reported; an empty list means the
// level is fair.
struct FairnessCase {
  const char* name;
  LevelReport report;
  std::vector<std::string> problemsContaining;
};

// A report that breaks no rule, so that a case built from it shows only the problem its own change
// brings.
LevelReport Fair() {
  LevelReport r;
  r.balls = 3;
  r.pins = 6;
  r.proven = true;
  r.fewestBalls = 1;
  r.aimedWin = 0.8;
  r.longestTurnFrames = 4 * kFramesPerSecond;
  return r;
}

template <class F>
LevelReport FairBut(F change) {
  LevelReport r = Fair();
  change(r);
  return r;
}

class FairnessTest : public testing::TestWithParam<FairnessCase> {};

TEST_P(FairnessTest, EachBrokenRuleIsOneLine) {
  const auto problems = FairnessProblems(GetParam().report);
  // Equal counts are required before the loop, which indexes both lists; an extra problem fails
  // here too.
  ASSERT_EQ(problems.size(), GetParam().problemsContaining.size()) << testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_NE(problems[i].find(GetParam().problemsContaining[i]), std::string::npos) << problems[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FairnessTest,
    testing::Values(FairnessCase{"Fair", Fair(), {}},
                    FairnessCase{"Unproven", FairBut([](LevelReport& r) { r.proven = false; }), {"no win found with its 3 balls"}},
                    FairnessCase{"PixelPrecision", FairBut([](LevelReport& r) { r.aimedWin = 0.1; }), {"its least forgiving pull wins 10 %"}},
                    FairnessCase{"LongTurn", FairBut([](LevelReport& r) {
                                   r.level = 12;
                                   r.longestTurnFrames = 7 * kFramesPerSecond;
                                   r.longTurnTries = 3;
                                   r.tries = 2000;
                                   // The shots are printed flat after the level number, so the
                                   // closing 12 belongs to the second shot.
                                   r.longestTurnShots = {{5, 110, 0}, {-3, 200, 12}};
                                 }),
                                 {"waiting 7.0 s for the next (at most 6 s; 3 of 2000 tries waited longer): try 12 5 110 0 -3 200 12"}},
                    FairnessCase{"CameraWithoutHiddenPins", FairBut([](LevelReport& r) { r.needSwitchCamera = true; }),
                                 {"hides no pin"}},
                    FairnessCase{"HiddenPinsWithoutCamera", FairBut([](LevelReport& r) {
                                   r.hiddenFromAbove = 2;
                                   // Both hidden pins show from the front, so the missing camera
                                   // switch is the only problem.
                                   r.hiddenSeenFromFront = 2;
                                 }),
                                 {"2 pins are hidden from the view above"}},
                    FairnessCase{"HiddenFromBothViews", FairBut([](LevelReport& r) {
                                   r.needSwitchCamera = true;
                                   r.hiddenFromAbove = 3;
                                   // 3 hidden from above less 1 seen from the front leaves the 2
                                   // reported.
                                   r.hiddenSeenFromFront = 1;
                                 }),
                                 {"2 pins are hidden from both views"}},
                    FairnessCase{"Broken", FairBut([](LevelReport& r) { r.error = "the level did not come into play"; }),
                                 {"did not come into play"}}),
    [](const testing::TestParamInfo<FairnessCase>& p) { return std::string(p.param.name); });

}  // namespace
