/*
 * Moves one obstacle each frame in the way its type's table row names, and pushes the ball when it
 * enters a speed ground. Start must run before Update, since it sets the starting point and
 * direction that the motions carry on from. Speed grounds have no motion, so they act through
 * OnTriggerEnter alone.
 */
#include "game/playfield/ObstacleItem.h"

#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/ObstacleKinds.h"
#include "game/playfield/Slide.h"

namespace pinflick {

namespace {
// Handed to AddForce once per entry, along the ground's forward axis, so turning the object aims
// the push.
constexpr float kSpeedGroundPush = 20000.0f;
}

void ObstacleItem::Start() {
  initPos = transform().position();
  initMoveDir = true;
}

void ObstacleItem::Update() {
  const float dt = engine::Engine::time().deltaTime;
  engine::Transform& t = transform();
  const ObstacleKind* kind = FindObstacleKind(obstacleType);
  // A type without a row counts as None, so the obstacle stands still.
  switch (kind ? kind->motion : ObstacleMotion::None) {
    case ObstacleMotion::Slide:
      Slide(t, isMoveX, moveSpeed, moveLengthAbs, initPos, initMoveDir, dt);
      break;
    case ObstacleMotion::Turn:
      // Per rendered frame, not per second: turning walls keep turning while the game is paused.
      t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(roateSpeed), glm::vec3(0, 1, 0)));
      break;
    case ObstacleMotion::Rise: {
      // The limits are world heights, not distances from the start. With a top of 3, a speed of 2
      // and a frame of 0.1 s, a wall at 2.9 reaches 3.1, is set to 3 and turns; the next frame
      // puts it at 2.8.
      glm::vec3 p = t.position() + glm::vec3(0, 1, 0) * (dt * moveUpSpeed) * (initMoveDir ? 1.0f : -1.0f);
      if (p.y >= moveUpLengthAbs) {
        p.y = moveUpLengthAbs;
        initMoveDir = false;
      }
      // Tested second, so a top of 0 or less holds the wall at height 0.
      if (p.y <= 0.0f) {
        p.y = 0.0f;
        initMoveDir = true;
      }
      t.SetPosition(p);
      break;
    }
    case ObstacleMotion::None:
      break;
  }
}

void ObstacleItem::OnTriggerEnter(engine::Collider& other) {
  if (obstacleType != ObstacleType::SpeedGround || !other.gameObject().CompareTag("BowlingBall")) return;
  // The collider's tag decides whether to push, but the body pushed is that of the ball
  // FlickControl holds.
  BowlingBall* ball = FlickControl::mInstance ? FlickControl::mInstance->GetBowlingBall() : nullptr;
  if (!ball) return;
  if (auto* body = ball->gameObject().GetComponent<engine::Rigidbody>())
    body->AddForce(transform().forward() * kSpeedGroundPush);
}

// initPos and initMoveDir are not registered, as Start sets them afresh.
void RegisterObstacleItem() {
  engine::TypeRegistry::Get()
      .Register<ObstacleItem>("ObstacleItem")
      .Field("obstacleType", &ObstacleItem::obstacleType)
      .Field("roateSpeed", &ObstacleItem::roateSpeed)
      .Field("isMoveX", &ObstacleItem::isMoveX)
      .Field("moveSpeed", &ObstacleItem::moveSpeed)
      .Field("moveLengthAbs", &ObstacleItem::moveLengthAbs)
      .Field("moveUpSpeed", &ObstacleItem::moveUpSpeed)
      .Field("moveUpLengthAbs", &ObstacleItem::moveUpLengthAbs);
}

}  // namespace pinflick
