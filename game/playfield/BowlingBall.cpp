#include "game/playfield/BowlingBall.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/SoundManager.h"

#include <algorithm>

namespace pinflick {

namespace {
constexpr float kRestCheckPeriod = 1.5f;  // s of game time
constexpr float kRestDistance = 0.8f;     // world units moved per period below which the ball is at rest

// The rolling rumble: silent below kRollQuiet units a second, at its loudest from kRollFull on.
constexpr float kRollQuiet = 0.3f;
constexpr float kRollFull = 12.0f;
constexpr float kRollVolume = 0.5f;     // a bed under the hits, not a sound of its own
constexpr float kRollLowPitch = 0.85f;  // at walking pace; rising by kRollPitchRise at full speed
constexpr float kRollPitchRise = 0.3f;
constexpr float kGroundGap = 0.08f;  // how far below the ball's bottom the ground still counts as touching
}  // namespace

void BowlingBall::Start() {
  isOutScreen = false;
  posLast = transform().position();
  timeLast = static_cast<float>(engine::Engine::time().time);
}

void BowlingBall::Update() {
  UpdateRoll();
  if (isOutScreen) return;
  const float now = static_cast<float>(engine::Engine::time().time);
  if (now - timeLast <= kRestCheckPeriod) return;
  const glm::vec3 pos = transform().position();
  if (glm::distance(pos, posLast) < kRestDistance) {
    isOutScreen = true;
    if (FlickControl::mInstance) FlickControl::mInstance->ShowFakeBall();
  }
  posLast = pos;
  timeLast = now;
}

void BowlingBall::OnDisable() { StopRoll(); }

bool BowlingBall::IsStill() const {
  const auto* body = gameObject().GetComponent<engine::Rigidbody>();
  return body && glm::length(body->velocity()) < kRollQuiet;
}

float BowlingBall::SpentAtIfStill() const {
  // The next check compares with where the ball was at the last one; one it moved too far since
  // then only records, and the check after it spends the ball.
  const bool restsAtNext = glm::distance(transform().position(), posLast) < kRestDistance;
  return timeLast + kRestCheckPeriod * (restsAtNext ? 1.0f : 2.0f);
}

float BowlingBall::Radius() const {
  const auto* sphere = gameObject().GetComponent<engine::SphereCollider>();
  if (!sphere) return 0.0f;
  const glm::vec3 scale = transform().lossyScale();
  return sphere->radius * std::max({scale.x, scale.y, scale.z});
}

bool BowlingBall::OnGround() const {
  if (!engine::PhysicsWorld::Exists()) return false;
  // What it can roll on: anything but balls and pins.
  const uint32_t mask = ~engine::LayerMask({"Ball", "Pin"});
  return engine::PhysicsWorld::Get()
      .Raycast(transform().position(), glm::vec3(0, -1, 0), Radius() + kGroundGap, mask)
      .has_value();
}

void BowlingBall::UpdateRoll() {
  if (!SoundManager::Instance || removed_) return;
  // Paused (or any stop of game time): the rumble stops; it comes back when the ball rolls again.
  if (!(engine::Engine::time().timeScale > 0.0f)) {
    StopRoll();
    return;
  }
  if (rollAsked_ && !roll_) return;  // no device, or no voice was free: nothing to steer
  const auto* body = gameObject().GetComponent<engine::Rigidbody>();
  const float speed = body ? glm::length(body->velocity()) : 0.0f;
  const float pace = std::clamp((speed - kRollQuiet) / (kRollFull - kRollQuiet), 0.0f, 1.0f);
  const bool rolling = pace > 0.0f && OnGround();
  if (!rollAsked_) {
    if (!rolling) return;
    rollAsked_ = true;
    roll_ = SoundManager::PlayLoop(SoundManager::Instance->ballRoll);
  }
  SoundManager::SteerLoop(roll_, rolling ? kRollVolume * pace : 0.0f, kRollLowPitch + kRollPitchRise * pace,
                          transform().position());
}

void BowlingBall::StopRoll() {
  SoundManager::StopLoop(roll_);
  roll_ = {};
  rollAsked_ = false;
}

void BowlingBall::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject || !SoundManager::Instance) return;
  SoundManager& sound = *SoundManager::Instance;
  const std::vector<engine::AssetRef>* clips = nullptr;
  if (collision.gameObject->CompareTag("Bowling")) clips = &sound.bowlingHits;
  if (collision.gameObject->CompareTag("Wall")) clips = &sound.wallHits;
  if (!clips) return;
  const float speed = glm::length(collision.relativeVelocity);
  sound.PlayRandom(*clips, speed / 7.0f, transform().position());
  if (speed >= 7.0f && hitPS) hitPS->Instantiate(collision.gameObject->transform().position(), glm::quat(1, 0, 0, 0));
}

void BowlingBall::IsOutScreen() {
  if (isOutScreen) return;
  isOutScreen = true;
  if (FlickControl::mInstance) FlickControl::mInstance->ShowFakeBall();
}

void BowlingBall::DestroySelf() {
  if (removed_) return;
  StopRoll();
  removed_ = true;
  if (hideEffect) hideEffect->Instantiate(transform().position() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
  if (SoundManager::Instance)
    SoundManager::Instance->PlayRandom(SoundManager::Instance->bowingHide, 1.0f, transform().position());
  engine::Destroy(&gameObject());
}

void RegisterBowlingBall() {
  engine::TypeRegistry::Get()
      .Register<BowlingBall>("BowlingBall")
      .Field("hitPS", &BowlingBall::hitPS)
      .Field("hideEffect", &BowlingBall::hideEffect);
}

}  // namespace pinflick
