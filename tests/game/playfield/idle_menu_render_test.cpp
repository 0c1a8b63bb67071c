// The menu left alone, drawn by the real renderer offscreen: its wheel and gift buttons wobble for
// a while after it appears, then rest, and from then on the menu draws no frame at all until a
// touch wakes the wobble again.
#include "offscreen_picture.h"
#include "reward_scene.h"
#include "scratch_folder.h"

#include "game/ui/MenuPanel.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kSecond = 60;  // frames

class IdleMenu : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_, engine::Quality::Low);
        !why.empty()) {
      GTEST_SKIP() << why;
    }
    s_.emplace(scratch_.Path() / "data");
    s_->g().engine().AddSystem(renderer_.get());
  }
  void TearDown() override {
    if (s_) s_->g().engine().RemoveSystem(renderer_.get());
    s_.reset();
  }
  // The frames drawn over the next `frames` frames.
  uint64_t DrawnOver(int frames) {
    const uint64_t before = renderer_->framesDrawn();
    s_->g().Frames(frames);
    return renderer_->framesDrawn() - before;
  }

  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  pf_test_support::ScratchFolder scratch_{"idle_menu_render_tests"};
  std::optional<playfield_test::RewardScene> s_;
};

TEST_F(IdleMenu, TheWobbleRestsAndTheMenuThenDrawsNothingUntilATouchWakesIt) {
  pinflick::MenuPanel& menu = *s_->g().gm().menuPanel;
  ASSERT_TRUE(menu.gameObject().activeInHierarchy());
  ASSERT_TRUE(menu.luckyRollerButton->activeInHierarchy()) << "a new player's free spin is due";
  ASSERT_TRUE(menu.giftButton->activeInHierarchy()) << "a new player's gift is due";

  EXPECT_GT(DrawnOver(3 * kSecond), uint64_t{20}) << "the buttons wobble as the menu appears";
  s_->g().Frames(7 * kSecond);  // three rounds of 3 s from the menu's first frame: resting now
  EXPECT_EQ(DrawnOver(6 * kSecond), uint64_t{0}) << "something still draws on the idle menu";

  // A touch on the lane, away from every button: the menu stays, and the buttons wobble again.
  const glm::vec2 lane = glm::vec2(0.75f, 0.55f) * s_->ui.screenSize();
  s_->g().input().PointerDown(lane);
  s_->g().Frame();
  s_->g().input().PointerUp(lane);
  EXPECT_GT(DrawnOver(1 * kSecond), uint64_t{20}) << "the touch did not wake the wobble";
  EXPECT_TRUE(menu.gameObject().activeInHierarchy());
  s_->g().Frames(9 * kSecond);
  EXPECT_EQ(DrawnOver(4 * kSecond), uint64_t{0}) << "the wobble did not rest again";
}

}  // namespace
