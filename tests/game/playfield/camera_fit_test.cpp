// Every screen shape sees a level's walls: with the game camera on the over-look, every corner of
// every solid thing a level holds (within the lane) lies inside the picture, from a 3:4 tablet to
// a 9:21 phone, in every level of the game.
#include "game_scene.h"

#include "game/playfield/CameraManager.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using playfield_test::GameScene;

class CameraFitTest : public testing::TestWithParam<int> {};

TEST_P(CameraFitTest, EveryWallIsInViewOnEveryScreenShape) {
  game_test::ScratchFolder scratch;
  GameScene game(scratch.Path() / "data", GetParam());
  pinflick::CameraManager& cameras = *pinflick::CameraManager::instance;
  cameras.SwitchToOverLook(true);
  const engine::Camera& camera = *cameras.gameCamera->GetComponent<engine::Camera>();
  for (float aspect : {3.0f / 4.0f, 9.0f / 16.0f, 9.0f / 21.0f}) {
    const glm::mat4 toClip = camera.ViewProjection(aspect);
    for (const engine::BoxCollider* box : game.level().gameObject().GetComponentsInChildren<engine::BoxCollider>()) {
      if (box->isTrigger) continue;
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
        glm::vec3 p = box->transform().TransformPoint(box->center + box->size * sign);
        p.x = std::clamp(p.x, -pinflick::CameraManager::kLaneHalfWidth, pinflick::CameraManager::kLaneHalfWidth);
        const glm::vec4 clip = toClip * glm::vec4(p, 1.0f);
        ASSERT_GT(clip.w, 0.0f);
        EXPECT_LE(std::abs(clip.x / clip.w), 1.0f)
            << box->gameObject().name() << " at x " << p.x << " leaves a screen of " << aspect;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraFitTest, testing::Range(1, 92));

}  // namespace
