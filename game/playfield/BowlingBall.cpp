#include "game/playfield/BowlingBall.h"

#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/SoundManager.h"

namespace pinflick {

namespace {
constexpr float kRestCheckPeriod = 1.5f;  // s of game time
constexpr float kRestDistance = 0.8f;     // world units moved per period below which the ball is at rest
}  // namespace

void BowlingBall::Start() {
  isOutScreen = false;
  posLast = transform().position();
  timeLast = static_cast<float>(engine::Engine::time().time);
}

void BowlingBall::Update() {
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
  removed_ = true;
  if (hideEffect) hideEffect->Instantiate(transform().position() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
  if (SoundManager::Instance) SoundManager::Instance->PlayRandom(SoundManager::Instance->bowingHide, 1.0f, transform().position());
  engine::Destroy(&gameObject());
}

void RegisterBowlingBall() {
  engine::TypeRegistry::Get()
      .Register<BowlingBall>("BowlingBall")
      .Field("hitPS", &BowlingBall::hitPS)
      .Field("hideEffect", &BowlingBall::hideEffect);
}

}  // namespace pinflick
