/*
 * Projects a world point through CameraManager's game camera and scales the result to pixels.
 */
#include "game/playfield/ScreenPoint.h"

#include "engine/core/game_object.h"
#include "engine/render/render_types.h"
#include "game/playfield/CameraManager.h"

namespace pinflick {

std::optional<glm::vec2> ScreenPointOf(const glm::vec3& world, glm::vec2 screen) {
  const CameraManager* cameras = CameraManager::instance.get();
  const engine::Camera* camera =
      cameras && cameras->gameCamera ? cameras->gameCamera->GetComponent<engine::Camera>() : nullptr;
  if (!camera || screen.x <= 0.0f || screen.y <= 0.0f) return std::nullopt;
  const glm::vec3 at = camera->ViewportPoint(world, screen.x / screen.y);
  // Written as a negated test so that a NaN depth is refused too.
  if (!(at.z > 0.0f)) return std::nullopt;
  // Viewport (0.5, 0.25) on a 1920 by 1080 screen gives (960, 270).
  return glm::vec2(at) * screen;
}

}  // namespace pinflick
