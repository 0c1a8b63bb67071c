// ShooterPoint: dresses the placeholder ball at the launch spot in the look of the chosen ball, the
// mesh and material its ball template launches with, when the level is built and whenever the
// player chooses or buys another ball.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics.h"

#include <string>

namespace pinflick {

class ShooterPoint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> objMesh;

  void Start() override;

  // Shows ball `id` of the catalogue on the placeholder: the entry a launch with that id uses (the
  // first entry when no entry has it).
  void ShowBall(const std::string& id);
  // The catalogue id of the ball shown, "" before any is.
  const std::string& shownBallId() const { return shownBallId_; }

 private:
  std::string shownBallId_;
};

// A trigger volume that marks a ball entering it as out of play.
class HitZone : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterShooterPoint();

}  // namespace pinflick
