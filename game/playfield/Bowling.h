// Bowling: one pin. It counts as down once it tilts, is removed once it settles, and earns one
// coin when removed.
//
// "Tilts" means its up axis leans away from the vertical by more than the angle a rotation
// quaternion component of bowlingWobbleRotZ stands for (2 asin 0.005, about 0.57 degrees), in any
// direction: a pin hit head-on falls forwards about the world x axis and must count as down too.
// It has settled when, between two checks a few frames apart, it moved less than 0.01 and its lean
// changed by less than the angle 0.06 stands for (2 asin 0.06, about 6.9 degrees).
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

namespace pinflick {

class Bowling : public engine::Component {
 public:
  engine::TemplateRef hideEffect;  // spawned when the pin is removed; may be empty
  bool m_isDown = false;
  float bowlingWobbleRotZ = 0.005f;
  float timeLast = 0;
  glm::vec3 posLast{0.0f};
  float roateZLast = 0;  // the lean (rad) at the last settle check
  float lastCollisionTime = 0;
  float MinCollisionTime = 0.2f;

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // How far the pin's up axis leans away from the world vertical, in radians.
  float Lean() const;

  // Removes the pin with its effect and sound, scores it and checks for the win. A pin already
  // removed does nothing: a bomb and the pin's own settle check may both ask in one frame.
  void DestroySelf();
  bool removed() const { return removed_; }

 private:
  bool removed_ = false;
};

void RegisterBowling();

}  // namespace pinflick
