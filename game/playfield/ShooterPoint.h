// ShooterPoint: dresses the placeholder ball at the launch spot in the mesh of the chosen ball.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace pinflick {

class ShooterPoint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> objMesh;

  void Start() override;
};

// A trigger volume that marks a ball entering it as out of play.
class HitZone : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterShooterPoint();

}  // namespace pinflick
