// Bomb: goes off when the ball, a pin or another bomb touches it. It vanishes, leaves its
// explosion effect, and for 0.3 s swells as an invisible body that shoves the pins and bombs
// around it, so that bombs set each other off. Explosion() instead removes every pin within
// Radius outright and sets off the bombs within it. A bomb goes off once, whichever way.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"
#include "engine/physics/physics.h"

#include <functional>

namespace pinflick {

class Bomb : public engine::Component {
 public:
  engine::TemplateRef bombEffect;
  float Radius = 4.0f;
  bool isBomb = false;

  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Explosion();
  engine::Routine DelayActoin(float dtime, std::function<void()> callback);

 private:
  // Hides the bomb, spawns the effect and removes the bomb 0.3 s later.
  void GoOff();
};

void RegisterBomb();

}  // namespace pinflick
