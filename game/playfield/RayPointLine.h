// RayPointLine: the aim line, a row of dots from the launch spot along the direction the ball
// would take, cut off at the first wall.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace pinflick {

class RayPointLine : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> pointObjs;  // from the launch spot outwards
  // The dots' look while the pull is still too short to launch (letting go would do nothing).
  engine::AssetRef dimMaterial;
  float vHangX = 0;
  float vHangZ = 0;
  glm::vec3 screenVec{0.0f};

  void Start() override;
  void SetRayPointVisible(bool show);
  // Lays the dots out for a drag from vStart to vEnd (screen pixels): dot i stands
  // 3 x i x the pull direction from the launch spot, shown when `show` and not beyond the first
  // wall in that direction. While the pull is too short to launch, the dots wear `dimMaterial`.
  void UpdateRayPoint(const glm::vec3& vStart, const glm::vec3& vEnd, bool show);
  // The same picture, shown, for a pull that a hint demonstrates: the wall is looked for in the
  // world as the last physics step left it, so a demonstration never changes the play.
  void DemoRayPoint(const glm::vec3& vStart, const glm::vec3& vEnd);
  // Where the farthest dot stands in the world for a pull in `direction` (walls aside).
  glm::vec3 FarthestDot(const glm::vec3& direction) const;

 private:
  void LayOut(const glm::vec3& vStart, const glm::vec3& vEnd, bool show, bool asStepped);
  static glm::vec3 DotOffset(size_t i, const glm::vec3& direction);

  std::vector<std::string> litMaterials_;  // each dot's own material, for when the pull launches
};

void RegisterRayPointLine();

}  // namespace pinflick
