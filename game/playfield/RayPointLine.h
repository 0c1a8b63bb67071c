// RayPointLine: the aim line, a row of dots from the launch spot along the direction the ball
// would take, cut off at the first wall.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <vector>

namespace pinflick {

class RayPointLine : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> pointObjs;  // from the launch spot outwards
  float vHangX = 0;
  float vHangZ = 0;
  glm::vec3 screenVec{0.0f};

  void Start() override;
  void SetRayPointVisible(bool show);
  // Lays the dots out for a drag from vStart to vEnd (screen pixels): dot i stands
  // 3 x i x the pull direction from the launch spot, shown when `show` and not beyond the first
  // wall in that direction.
  void UpdateRayPoint(const glm::vec3& vStart, const glm::vec3& vEnd, bool show);
};

void RegisterRayPointLine();

}  // namespace pinflick
