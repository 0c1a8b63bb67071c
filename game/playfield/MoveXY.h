// MoveXY: slides its object back and forth along world x (or z), like a moving wall.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

namespace pinflick {

class MoveXY : public engine::Component {
 public:
  bool isMoveX = true;
  float moveSpeed = 0;
  float moveLengthAbs = 0;
  glm::vec3 initPos{0.0f};
  bool initMoveDir = true;

  void Start() override;
  void Update() override;
};

// Rotate: a steady drift and spin, in the object's own axes or the world's, in game time (or in
// real time with ignoreTimescale).
class Rotate : public engine::Component {
 public:
  enum class Space { Self = 0, World = 1 };
  struct Vector3andSpace {
    glm::vec3 value{0.0f};
    Space space = Space::Self;
  };

  Vector3andSpace moveUnitsPerSecond;
  Vector3andSpace rotateDegreesPerSecond;
  bool ignoreTimescale = false;
  float lastRealTime = 0;

  void Start() override;
  void Update() override;
};

void RegisterMovers();

}  // namespace pinflick
