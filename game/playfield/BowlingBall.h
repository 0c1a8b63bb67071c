// BowlingBall: the launched ball. It is spent once it enters the hit zone or comes to rest, and
// then hands the turn back to the launch control. While it rolls on the ground it rumbles: a loop
// that grows louder (and a little higher) with its speed, silent while it is still or in the air,
// stopped while the game is paused and when the ball goes.
#pragma once

#include "engine/audio/sound_handle.h"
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
  void OnDisable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Reports the ball spent, once.
  void IsOutScreen();

  // For the look of a turn running out (RestRing); they change nothing. Whether the ball has all
  // but stopped (as slow as when its rumble falls silent), and the game time of the rest check
  // that will spend it if it stays where it is now.
  bool IsStill() const;
  float SpentAtIfStill() const;
  // The radius of its sphere in the world (0 without one).
  float Radius() const;
  // Removes the ball with its effect and sound; a second call does nothing.
  void DestroySelf();

 private:
  void UpdateRoll();
  void StopRoll();
  bool OnGround() const;

  bool removed_ = false;
  engine::SoundHandle roll_;
  bool rollAsked_ = false;  // the loop was asked for since the ball last stopped rumbling
};

void RegisterBowlingBall();

}  // namespace pinflick
