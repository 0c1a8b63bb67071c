/*
 * Gives breakage, blasts and big shots their sounds, spawned effects and camera jolts. The jolts
 * meet in the `shake` time of a CameraShake: others set it, and its Update spends it displacing
 * the node and then puts the node back. StrikeFeedback is not told of a launch but watches the
 * shooting gate: it notes the score as the gate closes and, once the rise reaches `pins`, shakes
 * the view, spawns the burst and shows the banner. The banner's age then decides when its leaving
 * tweens run.
 */
#include "game/playfield/Effects.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/ui/tween.h"
#include "game/core/GameManager.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/SoundManager.h"

#include <algorithm>

namespace pinflick {

void CreateOnDestroy::Start() { world = scene().Find("World"); }

void CreateOnDestroy::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->CompareTag("BowlingBall") &&
      glm::length(collision.relativeVelocity) >= requiredForce) {
    Kill();
  }
}

void CreateOnDestroy::Kill() {
  // More than one contact can ask for the break; the flag lets only the first make the sound, the
  // effect and the jolt.
  if (killed) return;
  killed = true;
  if (SoundManager::Instance) SoundManager::Instance->PlayOneShotSound(crushSound, 1.0f, transform().position());
  if (Hitobject) Hitobject->Instantiate(transform().position() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
  if (world) {
    if (auto* shaker = world->GetComponent<CameraShake>()) shaker->shake = 0.6f;
  }
  engine::Destroy(&gameObject());
}

void ShakeWorld(engine::GameObject* world, float seconds) {
  if (!world || !(seconds > 0.0f)) return;
  // Taking the larger time keeps a short jolt from cutting a longer one: with 0.6 s left, a
  // request for 0.25 s leaves 0.6 s.
  if (auto* shaker = world->GetComponent<CameraShake>()) shaker->shake = std::max(shaker->shake, seconds);
}

void StrikeFeedback::Update() {
  GameManager* gm = GameManager::Instance.get();
  const FlickControl* flick = FlickControl::mInstance.get();
  if (!gm || !flick) return;
  UpdateBanner(*gm);
  // A launch closes the gate: that begins a turn.
  const bool gate = gm->mCanShootBall;
  // Only the step from open to closed counts, and only with a ball out. FlickControl stores its
  // ball before it closes the gate, so the ball of this shot can be read here.
  if (gateWasOpen_ && !gate && flick->GetBowlingBall()) {
    inTurn_ = true;
    scoreAtLaunch_ = gm->mGameScore;
    // The burst goes up amid the pins standing at the launch.
    const LevelConfig* level = gm->currentLevelConfig.get();
    // The middle is worked out now because the shot will move and remove these pins. With none
    // standing, the ball's position serves and there is no division by zero.
    const std::vector<Bowling*> standing = level ? level->Pins() : std::vector<Bowling*>();
    burstAt_ = flick->GetBowlingBall()->transform().position();
    if (!standing.empty()) {
      glm::vec3 sum(0.0f);
      for (const Bowling* pin : standing) sum += pin->transform().position();
      burstAt_ = sum / static_cast<float>(standing.size());
    }
  }
  gateWasOpen_ = gate;
  // With `pins` at 5 and a score of 12 at the launch, 17 sets the feedback off. Clearing `inTurn_`
  // keeps it to once a launch; short of the mark, the watch goes on until the next launch takes a
  // new starting score.
  if (!inTurn_ || gm->mGameScore - scoreAtLaunch_ < pins) return;
  inTurn_ = false;
  ShakeWorld(&gameObject(), shake);
  if (burst) burst->Instantiate(burstAt_ + glm::vec3(0, 0.5f, 0), glm::quat(1, 0, 0, 0));
  ShowBanner();
}

void StrikeFeedback::ShowBanner() {
  if (!banner) return;
  banner->SetActive(true);
  for (engine::Tween* tween : banner->GetComponentsInChildren<engine::Tween>(true)) {
    // Its own tweens show where they start and wait; the children's pop plays.
    const bool leaving = &tween->gameObject() == banner.get();
    tween->SetEnabled(!leaving);
    tween->ResetToBeginning();
  }
  if (auto* fade = banner->GetComponent<engine::TweenAlpha>()) {
    engine::Ref<engine::GameObject> shown = banner;
    fade->SetOnFinished([shown] {
      if (shown) shown->SetActive(false);
    });
  }
  bannerAge_ = 0.0f;
}

void StrikeFeedback::UpdateBanner(const GameManager& gm) {
  if (bannerAge_ < 0.0f) return;
  if (!banner || !banner->activeSelf()) {
    bannerAge_ = -1.0f;
    return;
  }
  bannerAge_ += engine::Engine::time().deltaTime;
  // The level over, the revive offered, or play left for the menu: the banner makes way.
  const bool turnEnded = gm.mGameState != E_GameState::RunGame || gm.isReviveShow;
  // With a hold of 0.95 s and a pop of 0.3 s, a level that ends at 0.1 s sends the banner off at
  // 0.3 s, and one that ends at 0.5 s does so at once.
  if (bannerAge_ >= bannerHold || (turnEnded && bannerAge_ >= bannerPop)) BannerLeaves();
}

void StrikeFeedback::BannerLeaves() {
  bannerAge_ = -1.0f;
  for (engine::Tween* tween : banner->GetComponents<engine::Tween>()) tween->PlayForward();
}

void BlastFeedback::Start() {
  if (SoundManager::Instance && !sound.empty())
    SoundManager::Instance->PlayOneShotSound(sound, volume, transform().position());
  ShakeWorld(scene().Find("World"), shake);
}

void CameraShake::Awake() {
  if (!camTransform) camTransform = &gameObject();
}

void CameraShake::OnEnable() {
  // Shakes are measured from this position, and Update writes it back on idle frames too, so
  // another move of the node while this component runs is overwritten.
  if (camTransform) rest_ = camTransform->transform().localPosition();
}

void CameraShake::Update() {
  if (!camTransform) return;
  engine::Transform& t = camTransform->transform();
  if (shake > 0) {
    engine::Random& r = engine::Engine::random();
    glm::vec3 p;
    // Points outside the unit sphere are drawn again, which spreads the directions evenly and
    // keeps the offset within `shakeAmount`.
    do {
      p = glm::vec3(r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f));
    } while (glm::dot(p, p) > 1.0f);
    t.SetLocalPosition(rest_ + p * shakeAmount);
    shake -= engine::Engine::time().deltaTime * decreaseFactor;
  } else {
    shake = 0;
    t.SetLocalPosition(rest_);
  }
}

void CameraShake::enableshake() {
  if (SoundManager::Instance) SoundManager::Instance->PlayOneShotSound(cracksound, 1.0f);
  shake = 0.8f;
}

void AutoDestroyObject::Start() {
  engine::GameObject* self = &gameObject();
  Invoke("AutoDestroy", destoryDelay, [self] { engine::Destroy(self); });
}

void BowlingTrigger::OnCollisionEnter(const engine::Collision& collision) {
  auto* source = gameObject().GetComponent<engine::AudioSource>();
  // A contact while the sound still plays is ignored, so a rattle of hits does not restart it.
  if (source && !source->isPlaying() && glm::length(collision.relativeVelocity) > 2.0f) source->Play();
}

void RegisterEffects() {
  auto& r = engine::TypeRegistry::Get();
  r.Register<CreateOnDestroy>("CreateOnDestroy")
      .Field("requiredForce", &CreateOnDestroy::requiredForce)
      .Field("Hitobject", &CreateOnDestroy::Hitobject)
      .Field("crushSound", &CreateOnDestroy::crushSound);
  r.Register<CameraShake>("CameraShake")
      .Field("camTransform", &CameraShake::camTransform)
      .Field("shakeAmount", &CameraShake::shakeAmount)
      .Field("decreaseFactor", &CameraShake::decreaseFactor)
      .Field("cracksound", &CameraShake::cracksound);
  r.Register<AutoDestroyObject>("AutoDestroyObject").Field("destoryDelay", &AutoDestroyObject::destoryDelay);
  r.Register<BowlingTrigger>("BowlingTrigger");
  r.Register<StrikeFeedback>("StrikeFeedback")
      .Field("pins", &StrikeFeedback::pins)
      .Field("shake", &StrikeFeedback::shake)
      .Field("burst", &StrikeFeedback::burst)
      .Field("banner", &StrikeFeedback::banner)
      .Field("bannerHold", &StrikeFeedback::bannerHold)
      .Field("bannerPop", &StrikeFeedback::bannerPop);
  r.Register<BlastFeedback>("BlastFeedback")
      .Field("sound", &BlastFeedback::sound)
      .Field("volume", &BlastFeedback::volume)
      .Field("shake", &BlastFeedback::shake);
}

}  // namespace pinflick
