// The rewards as the player sees them, drawn by the real renderer offscreen: a refused tap's shake
// and the coins flying to the coin pill change the picture where the widget or the coins are,
// against the frame before; and once the shake is over, an idle screen draws nothing more.
// (stb_image is made once in this program, by style_contrast_test.cpp.)
#include "offscreen_picture.h"
#include "reward_scene.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using pf_test_support::Picture;

// A rectangle of the picture, in screen pixels from the bottom left.
struct Box {
  glm::vec2 lo, hi;
};

Box Around(glm::vec2 centre, float half) { return {centre - glm::vec2(half), centre + glm::vec2(half)}; }

// The share of the pixels in `boxes` that differ visibly between two pictures.
double ChangedShare(const Picture& a, const Picture& b, const std::vector<Box>& boxes) {
  int changed = 0, all = 0;
  for (const Box& box : boxes) {
    for (int y = std::max(0, int(box.lo.y)); y < std::min(a.h, int(box.hi.y)); ++y) {
      for (int x = std::max(0, int(box.lo.x)); x < std::min(a.w, int(box.hi.x)); ++x) {
        ++all;
        changed += pf_test_support::ColourDistance(a.At(x, a.h - 1 - y), b.At(x, b.h - 1 - y)) > 40 ? 1 : 0;
      }
    }
  }
  return all > 0 ? static_cast<double>(changed) / all : 0.0;
}

class RewardPictures : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_); !why.empty()) GTEST_SKIP() << why;
    s_.emplace(scratch_.Path() / "data");
    s_->g().engine().AddSystem(renderer_.get());
  }
  void TearDown() override {
    if (s_) s_->g().engine().RemoveSystem(renderer_.get());
    s_.reset();
  }
  Picture Draw(const std::string& name) {
    return pf_test_support::RenderPicture(s_->g().engine(), *renderer_, scratch_.Path() / (name + ".png"));
  }
  playfield_test::GameScene& g() { return s_->g(); }

  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  pf_test_support::ScratchFolder scratch_{"playfield_render_tests"};
  std::optional<playfield_test::RewardScene> s_;
};

TEST_F(RewardPictures, ALockedLevelShakesWhereItIsTappedAndTheMapThenRestsUndrawn) {
  g().gm().menuPanel->ButtonLevelMap();
  g().Frames(40);
  const Picture before = Draw("before");
  engine::GameObject* tile = s_->Widget("ButtonLevel", 3);
  ASSERT_NE(tile, nullptr);
  const float half = 80.0f * s_->ui.canvasScale();  // the 140-unit tile and the shake's reach
  const Box box = Around(*s_->ui.ScreenCentreOf(*tile), half);

  s_->Tap("ButtonLevel", 3);
  const Picture during = Draw("during");
  EXPECT_GT(ChangedShare(before, during, {box}), 0.05) << "the tapped tile looks as it did";

  g().Frames(25);  // the shake is over
  Draw("after");
  EXPECT_FALSE(renderer_->drewLastFrame()) << "the map still draws with nothing moving";
}

TEST_F(RewardPictures, TheCoinsAreSeenFlyingToThePill) {
  g().Start();
  g().gm().mGameScore = 6;
  g().level().mBallNums = 0;  // one star: no confetti in the way
  g().gm().EndLevelWon();
  g().Frames(20);  // the panel has come; the coins wait to take off
  pinflick::CoinFlight& flight = *g().gm().endPanel->coinFlight;
  ASSERT_EQ(flight.coinsInFlight(), 0);
  const Picture before = Draw("before");

  ASSERT_TRUE(g().FramesUntil([&] { return flight.coinsInFlight() >= 4; }, 120));
  const Picture during = Draw("during");
  std::vector<Box> coins;
  const float half = 18.0f * s_->ui.canvasScale();
  for (size_t i = 0; i < flight.transform().childCount(); ++i) {
    const engine::GameObject& coin = flight.transform().GetChild(i).gameObject();
    if (auto at = coin.activeSelf() ? s_->ui.ScreenCentreOf(coin) : std::nullopt) coins.push_back(Around(*at, half));
  }
  ASSERT_GE(coins.size(), 4u);
  EXPECT_GT(ChangedShare(before, during, coins), 0.3) << "no coins where they fly";
}

}  // namespace
