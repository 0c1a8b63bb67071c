// How every level of the game is framed on every screen shape, from a 3:4 tablet to a 9:21 phone.
// In play (the camera settled on the over-look) a pull from the ball straight down to the screen's
// bottom edge launches, and is a full one on 9:16 and taller, and the HUD covers neither the ball
// nor a pin; on the menu (its own view of the level) no button or label covers the ball or a pin.
#include "game_scene.h"

#include "game/playfield/CameraManager.h"
#include "game/ui/PlayHints.h"
#include "engine/render/render_types.h"
#include "engine/ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using playfield_test::GameScene;

struct Shape {
  const char* name;
  int width, height;
  bool fullPull;  // a pull from the ball to the bottom edge must be a full-strength one
};

constexpr Shape kShapes[] = {{"3:4", 720, 960, false}, {"9:16", 540, 960, true}, {"9:21", 540, 1260, true}};

// A point of the level a player must see, and what it is.
struct Sight {
  glm::vec3 world;
  std::string what;
};

class LevelFraming : public testing::TestWithParam<int> {
 protected:
  LevelFraming() : game_(scratch_.Path() / "data", GetParam()) {}

  // Where `world` shows, in pixels of a screen of `shape`, through the game camera as it stands.
  glm::vec2 OnScreen(const Shape& shape, const glm::vec3& world) const {
    const glm::vec3 at =
        Camera().ViewportPoint(world, static_cast<float>(shape.width) / static_cast<float>(shape.height));
    EXPECT_GT(at.z, 0.0f) << "behind the camera";
    return {at.x * static_cast<float>(shape.width), at.y * static_cast<float>(shape.height)};
  }

  // The ball waiting at the launch spot (its middle and its four sides: it rests on the lane, so
  // its radius is its height) and each pin (its foot, belly and head).
  std::vector<Sight> Sights() {
    std::vector<Sight> sights;
    const glm::vec3 spot = game_.level().LaunchSpot();
    const glm::vec3 up = Camera().transform().up(), right = Camera().transform().right();
    for (const glm::vec3 side : {glm::vec3(0.0f), up, -up, right, -right})
      sights.push_back({spot + side * spot.y, "the ball"});
    int n = 0;
    for (const pinflick::Bowling* pin : game_.level().Pins()) {
      const std::string what = "pin " + std::to_string(++n);
      for (float h : {0.05f, 0.5f, 0.95f})
        sights.push_back({pin->transform().TransformPoint(glm::vec3(0, h, 0)), what});
    }
    return sights;
  }

  // The teaching hints point at the ball on purpose, for a moment: they do not count.
  static bool IsHint(const engine::Widget& widget) {
    for (const engine::Transform* t = &widget.transform(); t; t = t->parent()) {
      if (t->gameObject().GetComponent<pinflick::PlayHints>()) return true;
    }
    return false;
  }

  // Every point of `sights` is on the screen and under none of the widgets shown there (the
  // panels and the canvas, which fill the screen, and the hints do not count).
  void ExpectInSight(const Shape& shape, const std::vector<Sight>& sights) {
    const glm::vec2 screen(static_cast<float>(shape.width), static_cast<float>(shape.height));
    std::vector<engine::Placement> placements;
    engine::UiLayout().Run(game_.scene(), screen, placements);
    for (const Sight& s : sights) {
      const glm::vec2 p = OnScreen(shape, s.world);
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x <= screen.x && p.y <= screen.y)
          << s.what << " is off a " << shape.name << " screen";
      for (const engine::Placement& w : placements) {
        const glm::vec4 r = Bounds(w);
        if ((r.z - r.x >= 0.9f * screen.x && r.w - r.y >= 0.9f * screen.y) || IsHint(*w.widget)) continue;
        EXPECT_FALSE(p.x > r.x && p.x < r.z && p.y > r.y && p.y < r.w)
            << s.what << " is under " << w.widget->gameObject().name() << " on a " << shape.name << " screen";
      }
    }
  }

  // A widget's rectangle on the screen: x0, y0, x1, y1 in pixels.
  static glm::vec4 Bounds(const engine::Placement& w) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2 corner : {w.min, w.max, glm::vec2(w.min.x, w.max.y), glm::vec2(w.max.x, w.min.y)}) {
      const glm::vec2 p(w.toScreen * glm::vec3(corner, 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    return {lo, hi};
  }

  const engine::Camera& Camera() const {
    return *pinflick::CameraManager::instance->gameCamera->GetComponent<engine::Camera>();
  }

  game_test::ScratchFolder scratch_;
  GameScene game_;
};

TEST_P(LevelFraming, APullFromTheBallToTheBottomEdgeLaunches) {
  game_.Start();
  pinflick::CameraManager::instance->SwitchToOverLook(true);
  for (const Shape& shape : kShapes) {
    game_.input().SetScreenSize(shape.width, shape.height);
    const glm::vec3 ball(OnScreen(shape, game_.level().LaunchSpot()), 0.0f);
    const glm::vec3 bottom(ball.x, 0.0f, 0.0f);
    EXPECT_TRUE(game_.flick().Launches(ball, bottom))
        << "the ball is " << ball.y << " px above the bottom of a " << shape.name << " screen";
    if (shape.fullPull) {
      EXPECT_FLOAT_EQ(pinflick::PullOf(ball, bottom).vHangZ, 0.25f * static_cast<float>(shape.height))
          << "the ball is " << ball.y << " px above the bottom of a " << shape.name << " screen";
    }
  }
}

TEST_P(LevelFraming, TheHudCoversNeitherTheBallNorAPin) {
  game_.Start();
  game_.Frames(40);  // the HUD's entrance
  pinflick::CameraManager::instance->SwitchToOverLook(true);
  const std::vector<Sight> sights = Sights();
  for (const Shape& shape : kShapes) ExpectInSight(shape, sights);
}

TEST_P(LevelFraming, TheMenuCoversNeitherTheBallNorAPin) {
  game_.Frames(60);  // the menu's entrance: the title drops in, the buttons grow
  for (const Shape& shape : kShapes) ExpectInSight(shape, Sights());

  // Back at the menu after play (home from the end of the level): the level is built again and
  // shown from the menu's view, whichever view play left the camera in.
  game_.Start();
  pinflick::CameraManager::instance->SwitchToOverLook(true);
  game_.gm().GameReset();
  game_.gm().menuPanel->Show(false);
  game_.Frames(60);
  for (const Shape& shape : kShapes) ExpectInSight(shape, Sights());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFraming, testing::Range(1, 92));

}  // namespace
