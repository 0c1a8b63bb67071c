// ObstacleItem: the behaviour of one obstacle by its type. Walls that stand, slide back and forth,
// turn a fixed angle per frame, or rise and sink; speed grounds that push the ball that enters
// them. Bouncy and triangle walls get their bounce and shape from their templates.
#pragma once

#include "game/core/GameTypes.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"

#include <glm/glm.hpp>

namespace pinflick {

class ObstacleItem : public engine::Component {
 public:
  ObstacleType obstacleType = ObstacleType::StaticWall;
  float roateSpeed = 0;       // degrees per frame (turning walls and circles)
  bool isMoveX = true;        // sliding walls: along world x, else along world z
  float moveSpeed = 0;        // sliding walls: units per second
  float moveLengthAbs = 0;    // sliding walls: half range
  float moveUpSpeed = 0;      // rising walls: units per second
  float moveUpLengthAbs = 0;  // rising walls: top height (world y)
  glm::vec3 initPos{0.0f};
  bool initMoveDir = true;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterObstacleItem();

}  // namespace pinflick
