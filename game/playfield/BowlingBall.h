// BowlingBall: the launched ball. It is spent once it enters the hit zone or comes to rest, and
// then hands the turn back to the launch control.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

namespace pinflick {

class BowlingBall : public engine::Component {
 public:
  engine::TemplateRef hitPS;       // spawned at a hard contact
  engine::TemplateRef hideEffect;  // spawned when the ball is removed; may be empty
  bool isOutScreen = false;
  float timeLast = 0;
  glm::vec3 posLast{0.0f};

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Reports the ball spent, once.
  void IsOutScreen();
  // Removes the ball with its effect and sound; a second call does nothing.
  void DestroySelf();

 private:
  bool removed_ = false;
};

void RegisterBowlingBall();

}  // namespace pinflick
