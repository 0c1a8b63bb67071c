/*
 * Places the row of aim dots for a pull and hides those beyond the first wall. UpdateRayPoint and
 * DemoRayPoint both go through LayOut, and differ in which raycast is used and in whether the dots
 * may be hidden altogether. Start saves each dot's material path, which LayOut needs to undo the
 * dimming.
 */
#include "game/playfield/RayPointLine.h"

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/data/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "game/playfield/FlickControl.h"

#include <limits>

namespace pinflick {

void RayPointLine::Start() {
  for (auto& dot : pointObjs) {
    const auto* r = dot ? dot->GetComponent<engine::MeshRenderer>() : nullptr;
    // A missing dot gets an entry too, so that index i means the same dot in both lists.
    litMaterials_.push_back(r ? r->material.path : std::string());
  }
  SetRayPointVisible(false);
}

void RayPointLine::SetRayPointVisible(bool show) {
  for (auto& dot : pointObjs) {
    if (dot) dot->SetActive(show);
  }
}

void RayPointLine::UpdateRayPoint(const glm::vec3& vStart, const glm::vec3& vEnd, bool show) {
  LayOut(vStart, vEnd, show, false);
}

void RayPointLine::DemoRayPoint(const glm::vec3& vStart, const glm::vec3& vEnd) { LayOut(vStart, vEnd, true, true); }

void RayPointLine::LayOut(const glm::vec3& vStart, const glm::vec3& vEnd, bool show, bool asStepped) {
  const Pull pull = PullOf(vStart, vEnd);
  vHangX = pull.vHangX;
  vHangZ = pull.vHangZ;
  screenVec = pull.direction;
  const glm::vec3 origin = transform().position();
  // Stays in force when there is no pull, no physics world or no wall in the way: dots up to 999
  // units off are then shown.
  float wallDist = 999.0f;
  if (glm::length(screenVec) > 0.0f && engine::PhysicsWorld::Exists()) {
    const engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
    const float reach = std::numeric_limits<float>::infinity();
    const uint32_t walls = engine::LayerMask({"Wall"});
    const auto hit = asStepped ? world.RaycastAsStepped(origin, screenVec, reach, walls)
                               : world.Raycast(origin, screenVec, reach, walls);
    if (hit) wallDist = hit->distance;
  }
  // Without a dim material or a FlickControl to ask, the dots keep their own look.
  const bool dim = !dimMaterial.empty() && FlickControl::mInstance && !FlickControl::mInstance->Launches(vStart, vEnd);
  for (size_t i = 0; i < pointObjs.size(); ++i) {
    engine::GameObject* dot = pointObjs[i].get();
    if (!dot) continue;
    dot->transform().SetLocalPosition(DotOffset(i, screenVec));
    // Measured after the move, from world positions. With an unscaled line, a pull direction of
    // length 1 and a wall at 7, the dots at 0, 3 and 6 show and the one at 9 does not.
    const float di = glm::distance(origin, dot->transform().position());
    dot->SetActive(show && di <= wallDist);
    // The index test covers a call made before Start has filled litMaterials_.
    if (auto* r = dot->GetComponent<engine::MeshRenderer>(); r && i < litMaterials_.size()) {
      r->material.path = dim ? dimMaterial.path : litMaterials_[i];
    }
  }
}

// Height is dropped, so the row stays level. For direction (0.5, 0, 1), dot 2 gets (3, 0, 6).
glm::vec3 RayPointLine::DotOffset(size_t i, const glm::vec3& direction) {
  const float k = static_cast<float>(i);
  return glm::vec3(k * (direction.x * 0.1f), 0.0f, k * (direction.z * 0.1f)) * 30.0f;
}

// Adds the offset along the world's axes, so it matches the drawn dot while the line has no
// rotation or scale. An empty row gives the line's own position.
glm::vec3 RayPointLine::FarthestDot(const glm::vec3& direction) const {
  const size_t last = pointObjs.empty() ? 0 : pointObjs.size() - 1;
  return transform().position() + DotOffset(last, direction);
}

void RegisterRayPointLine() {
  engine::TypeRegistry::Get()
      .Register<RayPointLine>("RayPointLine")
      .Field("pointObjs", &RayPointLine::pointObjs)
      .Field("dimMaterial", &RayPointLine::dimMaterial);
}

}  // namespace pinflick
