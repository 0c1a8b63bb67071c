// Bowling: one pin. It counts as down once it tilts, is removed once it settles, and earns one
// coin when removed.
#pragma once

#include "engine/core/component.h"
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
  float roateZLast = 0;
  float lastCollisionTime = 0;
  float MinCollisionTime = 0.2f;

  void Awake() override;

  // Removes the pin with its effect and sound, scores it and checks for the win. A pin already
  // removed does nothing: a bomb and the pin's own settle check may both ask in one frame.
  void DestroySelf();
  bool removed() const { return removed_; }

 private:
  bool removed_ = false;
};

void RegisterBowling();

}  // namespace pinflick
