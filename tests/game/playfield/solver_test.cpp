// The level solver: a try plays the real game headless and writes the script that replays it, a
// replay of that script by the pinflick command ends the same way, the pool gives results back
// in the order of its jobs (each as a fresh run would end), a thumb's aim errs as the model says,
// and the fairness, aim and curve rules name what is wrong with a level.
#include "game_test_support.h"
#include "solver.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pinflick::solver;
using game_test::ScratchFolder;

const fs::path kContent = PF_TEST_CONTENT_DIR;

// Each shot is a sideways pull, a pull back and a delay in frames: {0, 200, 12} pulls 200 pixels
// straight back, 12 frames late.
struct ReplayCase {
  const char* name;
  int level;
  std::vector<Shot> shots;
  bool won;
};

// The try and the replay get separate folders under one scratch folder, so the replay can agree
// with the try only through the script.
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
  EXPECT_EQ(r.shots, static_cast<int>(c.shots.size()));
  // One entry for each shot, so a try that stopped before its last shot shows here.
  EXPECT_EQ(r.turnFrames.size(), c.shots.size());
  for (int t : r.turnFrames) EXPECT_GT(t, 0);

  const fs::path script = scratch_.Path() / "script.txt";
  // The stream is a temporary, closed at the end of this statement, so the script is wholly on
  // disk before the command reads it.
  std::ofstream(script) << r.script;
  pf_test_support::PinflickCommand pinflick(scratch_.Path() / "replay");
  const fs::path dump = scratch_.Path() / "state.json";
  const auto run = pinflick.Run({"--headless", "--level", std::to_string(c.level), "--autostart", "--script",
                                 script.string(), "--dump-state", dump.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto state = nlohmann::json::parse(pf_test_support::ReadFileText(dump));
  EXPECT_EQ(state["pinsStanding"], r.standing);
  // The try reports the balls it began with and the shots it used, while the game's dump counts
  // what is left.
  EXPECT_EQ(state["ballsLeft"], r.balls - r.shots);
  // A level lost by running out of balls also ends in OverGame, so a case that is not won must
  // leave a ball unspent. Level 1 gives three balls and the cases here use at most two.
  EXPECT_EQ(state["state"], c.won ? "OverGame" : "RunGame");
}

INSTANTIATE_TEST_SUITE_P(Tries, SolverReplayTest,
                         testing::Values(ReplayCase{"StraightAtTheRack", 1, {{0, 240, 0}}, true},
                                         ReplayCase{"WideOfTheRackThenStraight", 1, {{90, 240, 0}, {0, 200, 12}}, true},
                                         ReplayCase{"WideOfTheRack", 1, {{90, 240, 0}}, false}),
                         [](const testing::TestParamInfo<ReplayCase>& p) { return std::string(p.param.name); });

TEST(SolverTry, ALevelOutsideTheListIsAnErrorAndAMissCountsNoPins) {
  ScratchFolder scratch;
  // A bad level number comes back as text in the result, so callers must look at error before they
  // read the other fields.
  EXPECT_NE(PlayTry(kContent, 999, {}, scratch.Path() / "a").error, "");
  const TryResult miss = PlayTry(kContent, 1, {{200, 240, 0}}, scratch.Path() / "b");
  ASSERT_EQ(miss.error, "");
  // One miss out of three balls leaves the level running, so over is false: it tells of the end of
  // the level, not of the turn.
  EXPECT_FALSE(miss.over);
  EXPECT_EQ(miss.down(), 0);
  EXPECT_EQ(miss.initPins, miss.standing);
  ASSERT_EQ(miss.turnFrames.size(), 1u);
  // A ball that leaves the lane ends its turn at once, not after it has fallen a while.
  EXPECT_LT(miss.turnFrames[0], 3 * kFramesPerSecond);
}

// Workers serve a level's tries from copies of one started run; each try still ends, frame for
// frame, as a fresh run of it does, through changes of level and back.
TEST(SolverPool, ResultsComeBackInTheOrderOfTheJobsAsFreshRunsEndThem) {
  TryPool pool(kContent, 2, fs::path(PF_TEST_BINARY_DIR) / "tools" / "pinflick-levels");
  // The order is chosen to make a started run go stale: four jobs on level 1, one on level 21,
  // then level 1 again. The third job has no shots, and the last names a level outside the list,
  // which must fail without spoiling the others.
  const std::vector<TryPool::Job> jobs{{1, {{200, 240, 0}}},  {1, {{0, 240, 0}}},   {1, {}},
                                       {1, {{-200, 240, 0}}}, {21, {{0, 240, 40}}}, {1, {{90, 240, 0}, {0, 200, 12}}},
                                       {999, {{0, 240, 0}}}};
  const auto results = pool.Run(jobs);
  ASSERT_EQ(results.size(), jobs.size());
  EXPECT_EQ(results[0].shots, 1);
  EXPECT_FALSE(results[0].won);
  EXPECT_TRUE(results[1].won);
  EXPECT_EQ(results[2].shots, 0);
  EXPECT_EQ(results[3].shots, 1);
  EXPECT_TRUE(results[5].won);
  EXPECT_NE(results[6].error, "") << "a level outside the list";
  // The job that ends in an error is counted as a try too.
  EXPECT_EQ(pool.triesRun(), jobs.size());
  ScratchFolder scratch;
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    // The same job is played outside the pool, in a folder of its own, so that no run can find the
    // files of another.
    const TryResult fresh = PlayTry(kContent, jobs[i].level, jobs[i].shots, scratch.Path() / std::to_string(i));
    EXPECT_EQ(results[i].error, fresh.error);
    EXPECT_EQ(results[i].standing, fresh.standing);
    // Two runs can leave the same pins standing by different ways; equal frame counts for every
    // turn are the stricter sign that they went alike.
    EXPECT_EQ(results[i].turnFrames, fresh.turnFrames);
    EXPECT_EQ(results[i].script, fresh.script);
  }
}

// Samples of a thumb's pull: the model's spread on each axis of the release, in time only where
// something moves, never before the ball is ready, never too short to launch.
TEST(SolverAim, AThumbErrsByTheModelsSpreadAndNeverReleasesEarlyOrTooShort) {
  const AimModel aim;
  // A fixed seed, so a failure comes back on the next run. The generator is shared by the three
  // cases, and changing their order changes their samples.
  std::mt19937_64 rng(7);
  struct Case {
    Shot planned;
    bool moving;
  };
  // A still level; a moving one whose planned release is 4 frames after the ball is ready, where
  // early errors hit the limit; and a moving one at 60 frames, far from that limit, with a pull
  // just 2 pixels above the shortest.
  for (const Case& c : {Case{{30, 200, 0}, false}, Case{{-10, 240, 4}, true}, Case{{0, kMinPull + 2, 60}, true}}) {
    SCOPED_TRACE(testing::PrintToString(c.planned.dz) + (c.moving ? " moving" : " still"));
    const int n = 4000;
    // Running sums of the error and of its square, sideways and in time.
    double sx = 0, sxx = 0, st = 0, stt = 0;
    for (int i = 0; i < n; ++i) {
      const Shot s = AimedShot(c.planned, c.moving, kMinPull, aim, rng);
      ASSERT_GE(s.dz, kMinPull);
      ASSERT_GE(s.delay, 0);
      if (!c.moving) {
        // Where nothing moves, the moment of release makes no difference, so the model must leave
        // the planned delay as it is.
        ASSERT_EQ(s.delay, c.planned.delay);
      }
      sx += s.dx - c.planned.dx;
      sxx += (s.dx - c.planned.dx) * (s.dx - c.planned.dx);
      st += s.delay - c.planned.delay;
      stt += (s.delay - c.planned.delay) * (s.delay - c.planned.delay);
    }
    EXPECT_NEAR(sx / n, 0.0, 0.5);
    // The root mean square is taken about the planned pull, not about the samples' mean; the two
    // agree because the mean error was just found to be near zero. With 4000 samples that mean
    // strays by only about a sixty-third of the spread.
    EXPECT_NEAR(std::sqrt(sxx / n), aim.pixels, 0.5);
    if (c.moving && c.planned.delay >= 60) {
      // The model's time error is in seconds and the delays are in frames, hence the factor.
      EXPECT_NEAR(std::sqrt(stt / n), aim.seconds * kFramesPerSecond, 0.5)
          << "far from the ready moment, nothing folds";
    }
    if (c.moving && c.planned.delay < 5) {
      // A delay cannot go below 0, so with 4 frames planned a release is at most 4 frames early,
      // while it may be much later. That lopsidedness lifts the mean error above zero.
      EXPECT_GT(st / n, 3.0) << "early releases fold to late ones";
    }
  }
}

TEST(SolverScript, APullIsADragFromTheStartPointByItsPixels) {
  // 540 x 960: start (270, 576); a pull of (dx, dz) ends at (270 - dx, 576 - dz).
  EXPECT_EQ(DragLine({0, 240, 0}), "drag 0.500000 0.600000 0.500000 0.350000 0.100000\n");
  // (270 - 54) / 540 = 0.4 and (576 - 96) / 960 = 0.5. The delay of 7 leaves no mark on the line:
  // its last figure is 0.1 as for the others.
  EXPECT_EQ(DragLine({54, 96, 7}), "drag 0.500000 0.600000 0.400000 0.500000 0.100000\n");
  // A negative sideways pull ends on the other side of the start: (270 + 27) / 540 = 0.55.
  EXPECT_EQ(DragLine({-27, 192, 0}), "drag 0.500000 0.600000 0.550000 0.400000 0.100000\n");
}

TEST(SolverCatalogue, ALevelFileIsNumberedByItsPlaceInTheGamesList) {
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Levels/001.json"), 1);
  // The path takes a detour through its parent folder, so comparing the bare text of paths would
  // not find the level.
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Levels/../Levels/012.json"), 12);
  // Levels count from 1, which leaves 0 free to mean that the file is not in the list.
  EXPECT_EQ(CatalogueLevel(kContent, kContent / "templates/Bowling.json"), 0);
}

// Shared by the fairness and the aim tests. The texts are matched by position, so they stand in
// the order in which the problems are reported; an empty list means the report must pass.
struct FairnessCase {
  const char* name;
  LevelReport report;
  std::vector<std::string> problemsContaining;
};

// A report that breaks neither the fairness nor the aim rules. Level 12 is late enough to escape
// the stricter shares asked of the first levels, and its longest turn of 4 s is under the limit of
// 6 s.
LevelReport Fair() {
  LevelReport r;
  r.balls = 3;
  r.pins = 6;
  r.proven = true;
  r.fewestBalls = 1;
  r.level = 12;
  r.replayed = 0.6;
  r.alone = {0.8, 0.7};
  r.samples = 200;
  r.longestTurnFrames = 4 * kFramesPerSecond;
  return r;
}

// Changes a copy of the fair report, so whatever is then named comes from that change alone.
template <class F>
LevelReport FairBut(F change) {
  LevelReport r = Fair();
  change(r);
  return r;
}

class FairnessTest : public testing::TestWithParam<FairnessCase> {};

TEST_P(FairnessTest, EachBrokenRuleIsOneLine) {
  const auto problems = FairnessProblems(GetParam().report);
  // The count must match before the loop, which uses one index for both lists.
  ASSERT_EQ(problems.size(), GetParam().problemsContaining.size()) << testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_NE(problems[i].find(GetParam().problemsContaining[i]), std::string::npos) << problems[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FairnessTest,
    testing::Values(
        FairnessCase{"Fair", Fair(), {}},
        FairnessCase{"Unproven", FairBut([](LevelReport& r) { r.proven = false; }), {"no win found with its 3 balls"}},
        FairnessCase{
            "LongTurn",
            FairBut([](LevelReport& r) {
              r.level = 12;
              // 7 seconds' worth of frames, which the message turns back into 7.0 s.
              r.longestTurnFrames = 7 * kFramesPerSecond;
              r.longTurnTries = 3;
              r.tries = 2000;
              // The message ends with a command to play this try again: the level, then the three
              // figures of each shot in turn, so 12, then 5 110 0, then -3 200 12.
              r.longestTurnShots = {{5, 110, 0}, {-3, 200, 12}};
            }),
            {"waiting 7.0 s for the next (at most 6 s; 3 of 2000 tries waited longer): try 12 5 110 0 -3 200 12"}},
        FairnessCase{
            "CameraWithoutHiddenPins", FairBut([](LevelReport& r) { r.needSwitchCamera = true; }), {"hides no pin"}},
        FairnessCase{"HiddenPinsWithoutCamera",
                     FairBut([](LevelReport& r) {
                       // Both hidden pins show from the front, so none is lost to both views and
                       // the one thing wrong is that the level does not ask for the camera switch.
                       r.hiddenFromAbove = 2;
                       r.hiddenSeenFromFront = 2;
                     }),
                     {"2 pins are hidden from the view above"}},
        FairnessCase{"HiddenFromBothViews",
                     FairBut([](LevelReport& r) {
                       // With the switch asked for, that rule is content; 3 hidden from above less
                       // 1 seen from the front leaves the 2 of the message.
                       r.needSwitchCamera = true;
                       r.hiddenFromAbove = 3;
                       r.hiddenSeenFromFront = 1;
                     }),
                     {"2 pins are hidden from both views"}},
        FairnessCase{"Broken",
                     FairBut([](LevelReport& r) { r.error = "the level did not come into play"; }),
                     {"did not come into play"}}),
    [](const testing::TestParamInfo<FairnessCase>& p) { return std::string(p.param.name); });

class AimRulesTest : public testing::TestWithParam<FairnessCase> {};

TEST_P(AimRulesTest, EachBrokenAimRuleIsOneLineNamingTheLevelAndTheFigure) {
  const auto problems = AimProblems(GetParam().report);
  ASSERT_EQ(problems.size(), GetParam().problemsContaining.size()) << testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_NE(problems[i].find(GetParam().problemsContaining[i]), std::string::npos) << problems[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, AimRulesTest,
                         testing::Values(FairnessCase{"Fair", Fair(), {}},
                                         FairnessCase{"ReplayedBelowAQuarter",
                                                      FairBut([](LevelReport& r) { r.replayed = 0.2; }),
                                                      {"level 12: replayed 20 % (at least 25 %)"}},
                                         FairnessCase{"EarlyLevelBelowHalf",
                                                      FairBut([](LevelReport& r) {
                                                        // 45 % would do for level 12, where 25 % is enough,
                                                        // but not for level 10.
                                                        r.level = 10;
                                                        r.replayed = 0.45;
                                                      }),
                                                      {"level 10: replayed 45 % (at least 50 %)"}},
                                         FairnessCase{"FirstLevelBelowSevenTenths",
                                                      FairBut([](LevelReport& r) {
                                                        // 65 % is above the 50 % asked of level 10, yet the
                                                        // first level needs 70 %.
                                                        r.level = 1;
                                                        r.replayed = 0.65;
                                                      }),
                                                      {"level 1: replayed 65 % (at least 70 %)"}},
                                         FairnessCase{"FirstLevelAtSevenTenths",
                                                      FairBut([](LevelReport& r) {
                                                        // The limit itself passes: a share of exactly 70 %
                                                        // is not below it.
                                                        r.level = 1;
                                                        r.replayed = 0.7;
                                                      }),
                                                      {}},
                                         FairnessCase{"PullsAlone",
                                                      FairBut([](LevelReport& r) {
                                                        // Pulls are numbered from 1, and each weak one gets
                                                        // its own line. The second, at 50 %, is not named.
                                                        r.alone = {0.3, 0.5, 0.45};
                                                      }),
                                                      {"level 12: alone 30 %: pull 1 of 3",
                                                       "level 12: alone 45 %: pull 3 of 3"}},
                                         FairnessCase{"UnprovenHasNoFigures",
                                                      FairBut([](LevelReport& r) {
                                                        // A share of 0 would break the 25 % rule if it were
                                                        // looked at. Without a proven win there is nothing
                                                        // to replay, and the missing proof is named by the
                                                        // fairness rules instead.
                                                        r.proven = false;
                                                        r.replayed = 0;
                                                      }),
                                                      {}}),
                         [](const testing::TestParamInfo<FairnessCase>& p) { return std::string(p.param.name); });

// Levels 1..n with these replayed shares.
std::vector<LevelReport> Curve(const std::vector<double>& replayed) {
  std::vector<LevelReport> out;
  for (size_t i = 0; i < replayed.size(); ++i) {
    LevelReport r = Fair();
    // Index 0 is level 1; the tests below that change or erase a report by index are one off from
    // its level.
    r.level = static_cast<int>(i) + 1;
    r.replayed = replayed[i];
    out.push_back(r);
  }
  return out;
}

TEST(SolverCurve, ALevelFarBelowItsSixNearestIsNamedOnlyWhenAllSixWereMeasured) {
  // Level 4 at 10 % among 50 % levels; level 1's nearest are 2 to 7.
  auto reports = Curve({0.5, 0.5, 0.5, 0.1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  // The second argument is the length of the whole list, not the number of reports: it stays 10
  // below after one is erased. Level 4 also drags down its neighbours' means, to about 43 % for
  // level 1, but they stand above those and are not named.
  auto problems = CurveProblems(reports, 10);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].level, 4);
  EXPECT_NE(problems[0].text.find("level 4: replayed 10 %, 40 points below the mean of its 6 nearest levels (50 %"),
            std::string::npos)
      << problems[0].text;
  // 20 points below is still within the rule; neighbours not measured leave it unchecked.
  reports[3].replayed = 0.3;
  EXPECT_TRUE(CurveProblems(reports, 10).empty());
  reports[3].replayed = 0.1;
  // Index 6 is level 7, one of the six nearest to level 4 (1, 2, 3, 5, 6 and 7). Level 4 is back
  // at 10 %, so the silence comes from the gap alone.
  reports.erase(reports.begin() + 6);
  EXPECT_TRUE(CurveProblems(reports, 10).empty());
  // An unproven level counts as never won.
  reports = Curve({0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  // The replayed share stays at 50 %, so it must be the missing proof that makes it count as 0, 50
  // points below levels 1 to 6.
  reports[6].proven = false;
  problems = CurveProblems(reports, 7);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].level, 7);
}

TEST(SolverCurve, TheLastLevelsMeanReplayedShareKeepsToItsBand) {
  struct Case {
    double share;
    bool named;
  };
  // Both ends of the band, 25 % and 45 %, belong to it; the cases step one point outside at each
  // end.
  for (const Case& c : {Case{0.24, true}, Case{0.25, false}, Case{0.45, false}, Case{0.46, true}}) {
    // With the same share everywhere no level is below its neighbours, so the rule of the six
    // nearest stays silent and any problem comes from the band.
    std::vector<LevelReport> reports = Curve(std::vector<double>(91, c.share));
    const auto problems = CurveProblems(reports, 91);
    ASSERT_EQ(problems.size(), c.named ? 1u : 0u) << c.share;
    if (c.named) {
      // Level 0 marks a problem of a span of levels rather than of a single one.
      EXPECT_EQ(problems[0].level, 0);
      EXPECT_NE(problems[0].text.find("levels 61-91: mean replayed"), std::string::npos) << problems[0].text;
    }
  }
  // Not every late level measured (validate --spread): not checked.
  std::vector<LevelReport> some = Curve(std::vector<double>(91, 0.9));
  // Index 70 is level 71, inside the span from 61 to 91. A share of 90 % is far above the band, so
  // an empty answer shows that the mean was not judged.
  some.erase(some.begin() + 70);
  EXPECT_TRUE(CurveProblems(some, 91).empty());
}

}  // namespace
