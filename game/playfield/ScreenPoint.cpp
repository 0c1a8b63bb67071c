#include "game/playfield/ScreenPoint.h"

#include "engine/core/game_object.h"
#include "engine/render/render_types.h"
#include "game/playfield/CameraManager.h"

namespace pinflick {

std::optional<glm::vec2> ScreenPointOf(const glm::vec3& world, glm::vec2 screen) {
  const CameraManager* cameras = CameraManager::instance.get();
  const engine::Camera* camera = cameras && cameras->gameCamera ? cameras->gameCamera->GetComponent<engine::Camera>() : nullptr;
  if (!camera || screen.x <= 0.0f || screen.y <= 0.0f) return std::nullopt;
  const glm::vec4 clip = camera->ViewProjection(screen.x / screen.y) * glm::vec4(world, 1.0f);
  if (clip.w <= 0.0f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc * 0.5f + 0.5f) * screen;
}

}  // namespace pinflick
