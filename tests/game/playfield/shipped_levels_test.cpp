// Every shipped level, loaded in the game scene and started, left alone: nothing that stands there
// moves a pin, and no pin counts as down.
#include "game_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The parameter is the number of the level, which GameScene loads with the test's own scratch
// folder.
class UntouchedLevelTest : public testing::TestWithParam<int> {
 protected:
  game_test::ScratchFolder scratch_;
};

TEST_P(UntouchedLevelTest, PinsStandStillForTenSeconds) {
  playfield_test::GameScene g(scratch_.Path(), GetParam());
  g.Start();
  ASSERT_EQ(g.level().levelId, pinflick::ThreeDigitId(GetParam()));
  // References rather than bare pointers, so that a pin removed during the run tests false in the
  // loop instead of being read after it is gone.
  std::vector<engine::Ref<pinflick::Bowling>> pins;
  std::vector<glm::vec3> places;
  for (auto* p : g.level().Pins()) {
    pins.emplace_back(p);
    places.push_back(p->transform().position());
  }
  ASSERT_FALSE(pins.empty());
  // A turn by an angle has the sine of half that angle in its quaternion, so twice the arcsine
  // gives the lean itself: 0.1 would give about 0.2 radians.
  const float downLean = 2.0f * std::asin(pins.front()->bowlingWobbleRotZ);
  std::vector<float> moved(pins.size(), 0.0f), leaned(pins.size(), 0.0f);
  for (int frame = 0; frame < 600; ++frame) {
    g.Frame();
    for (size_t i = 0; i < pins.size(); ++i) {
      ASSERT_TRUE(pins[i]) << "pin " << i << " was removed at frame " << frame;
      ASSERT_FALSE(pins[i]->m_isDown) << "pin " << i << " counts as down at frame " << frame;
      // The farthest distance is kept, not the last one, so a pin that sways out and comes back
      // still shows.
      moved[i] = std::max(moved[i], glm::distance(pins[i]->transform().position(), places[i]));
      leaned[i] = std::max(leaned[i], pins[i]->Lean());
    }
  }
  for (size_t i = 0; i < pins.size(); ++i) {
    EXPECT_LE(moved[i], 0.001f) << "pin " << i << " at " << places[i].x << ", " << places[i].z;
    EXPECT_LT(leaned[i], downLean) << "pin " << i;
  }
  EXPECT_EQ(g.score(), 0);
  EXPECT_EQ(g.standing(), g.level().initHitBowlingNums);
  EXPECT_TRUE(g.gm().mCanShootBall);
}

INSTANTIATE_TEST_SUITE_P(Levels, UntouchedLevelTest, testing::Range(1, 92), [](const testing::TestParamInfo<int>& p) {
  return "Level" + pinflick::ThreeDigitId(p.param);
});

}  // namespace
