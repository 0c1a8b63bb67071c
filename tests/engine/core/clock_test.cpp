// The frame clock: game time, real time, the time scale, the catch-up cap and the fixed steps.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a real Engine with invented frame lengths, so no test waits or depends on the machine's
// speed. A component in the scene counts the fixed steps and copies the clock from inside its
// callbacks, and the tests compare those copies and the live clock with sums done by hand. gtest
// builds the fixture anew for each test, so the clock starts from zero; a time scale has to be set
// before the frames it should affect.
constexpr double kFrame = 1.0 / 60;

// Counts fixed steps and remembers what the clock read during the last one and the last Update.
class StepCounter : public engine::Component {
 public:
  int steps = 0;
  // Copies, not references: the engine keeps changing its one clock, so what it read inside a
  // callback is gone by the time RunFrame returns.
  engine::Time inStep, inUpdate;
  void FixedUpdate() override {
    ++steps;
    inStep = engine::Engine::time();
  }
  void Update() override { inUpdate = engine::Engine::time(); }
};

class ClockTest : public testing::Test {
 protected:
  ClockTest() {
    engine_.SetScene(std::make_unique<engine::Scene>("t"));
    // The scene must be set first, since the object is created in it. The pointer is only
    // borrowed.
    counter_ = engine_.scene()->CreateObject("counter")->AddComponent<StepCounter>();
  }
  // `dt` is real time in seconds, before the time scale.
  void Run(int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine_.RunFrame(dt);
  }
  // Refers to the live clock, so assigning to timeScale through it takes effect in the engine.
  engine::Time& time() { return engine::Engine::time(); }

  engine::Engine engine_;
  StepCounter* counter_ = nullptr;
};

struct StepCase {
  const char* name;
  float timeScale;
  int expectedSteps;  // in 60 frames of 1/60 s
};
// gtest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// ClockTest is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FixedStepsTest : public ClockTest, public testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepsTest, OneStepPerFiftiethOfASecondOfGameTime) {
  const StepCase& c = GetParam();
  time().timeScale = c.timeScale;
  Run(60);
  // At double speed 60 frames make 2 seconds of game time, and 2 / 0.02 = 100 steps. The running
  // cases end exactly on a step boundary, so the count must also withstand the rounding of 60
  // added frame times.
  EXPECT_EQ(counter_->steps, c.expectedSteps);
  EXPECT_NEAR(time().time, c.timeScale * 1.0, 1e-9);
  EXPECT_NEAR(time().unscaledTime, 1.0, 1e-9);
  EXPECT_EQ(time().frameCount, 60);
}

INSTANTIATE_TEST_SUITE_P(Clock, FixedStepsTest,
                         testing::Values(StepCase{"NormalSpeed", 1, 50}, StepCase{"Paused", 0, 0},
                                         StepCase{"HalfSpeed", 0.5f, 25}, StepCase{"DoubleSpeed", 2, 100}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ClockTest, APauseIsNotMadeUpForAfterwards) {
  Run(60);
  time().timeScale = 0;
  Run(60);
  EXPECT_EQ(counter_->steps, 50);
  // Real time runs on through the pause: 120 frames of 1/60 are 2 seconds, with only 50 steps
  // taken.
  EXPECT_NEAR(time().realtimeSinceStartup, 2.0, 1e-9);
  time().timeScale = 1;
  Run(60);
  EXPECT_EQ(counter_->steps, 100);  // no burst of catch-up steps
}

TEST_F(ClockTest, FixedUpdateReadsTheStepsTimeAndUpdateTheFrames) {
  Run(3);  // steps at 0.02 (frame 2) and 0.04 (frame 3)
  EXPECT_TRUE(counter_->inStep.inFixedStep);
  // Three frames reach 0.05 seconds of game time; the last whole step in that is 0.04, and 0.01
  // waits for a later frame.
  EXPECT_NEAR(counter_->inStep.time, 0.04, 1e-6);
  EXPECT_FLOAT_EQ(counter_->inStep.deltaTime, 0.02f);
  EXPECT_FALSE(counter_->inUpdate.inFixedStep);
  EXPECT_NEAR(counter_->inUpdate.time, 3 * kFrame, 1e-9);
  EXPECT_FLOAT_EQ(counter_->inUpdate.deltaTime, static_cast<float>(kFrame));
  EXPECT_NEAR(time().fixedTime, 0.04, 1e-6);
}

struct CapCase {
  const char* name;
  double realSeconds;
  float timeScale;
  double expectedGameSeconds;
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class FrameCapTest : public ClockTest, public testing::WithParamInterface<CapCase> {};

// A frame never moves game time on by more than maximumDeltaTime (1/3 s), so a hitch does not
// become a burst of physics steps.
TEST_P(FrameCapTest, GameTimeOfOneFrame) {
  const CapCase& c = GetParam();
  time().timeScale = c.timeScale;
  engine_.RunFrame(c.realSeconds);
  // A single frame on a fresh clock, so the frame's delta and the total game time must agree.
  EXPECT_NEAR(time().deltaTime, c.expectedGameSeconds, 1e-6);
  EXPECT_NEAR(time().time, c.expectedGameSeconds, 1e-6);
  // The cap does not touch the unscaled delta: a frame of 1 second reads as 1 here even when game
  // time moved by 1/3.
  EXPECT_FLOAT_EQ(time().unscaledDeltaTime, static_cast<float>(c.realSeconds));
  // The small addition keeps a quotient just under a whole number from being cut down a step. 0.1
  // / 0.02 gives 5, and 1/3 gives 16.67, cut to 16.
  EXPECT_EQ(counter_->steps, static_cast<int>(c.expectedGameSeconds / 0.02 + 1e-6));
}

// The cap applies after scaling: 1 second at double speed would be 2 but gives 1/3, while 0.1 at
// double speed gives 0.2 and stays under it.
INSTANTIATE_TEST_SUITE_P(Clock, FrameCapTest,
                         testing::Values(CapCase{"ShortFrame", 0.1, 1, 0.1}, CapCase{"LongFrame", 1.0, 1, 1.0 / 3},
                                         CapCase{"ShortFrameFastForward", 0.1, 2, 0.2},
                                         CapCase{"LongFrameFastForward", 1.0, 2, 1.0 / 3},
                                         CapCase{"LongFramePaused", 1.0, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
