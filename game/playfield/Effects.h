// The small components of breakables and effects: CreateOnDestroy (an object that shatters when
// the ball hits it hard enough and shakes the world), CameraShake (jolts a node for a moment),
// AutoDestroyObject (removes its object a fixed time after it appears), BowlingTrigger (a
// contact sound source), BlastFeedback (the boom and the jolt of an effect as it appears) and
// StrikeFeedback (the jolt, the burst and the banner of a shot that fells many pins).
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"
#include "engine/physics/physics.h"

#include <glm/glm.hpp>

namespace pinflick {

class GameManager;

class CreateOnDestroy : public engine::Component {
 public:
  float requiredForce = 10.0f;  // least relative speed of the ball that breaks the object
  engine::TemplateRef Hitobject;
  engine::AssetRef crushSound;
  bool killed = false;
  engine::Ref<engine::GameObject> world;

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void Kill();
};

class CameraShake : public engine::Component {
 public:
  engine::Ref<engine::GameObject> camTransform;  // the node to shake; this object when not set
  float shake = 0;                               // s of shaking left
  float shakeAmount = 0.7f;                      // largest offset from the rest position
  float decreaseFactor = 1.0f;
  engine::AssetRef cracksound;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void enableshake();

 private:
  glm::vec3 rest_{0.0f};
};

class AutoDestroyObject : public engine::Component {
 public:
  float destoryDelay = 2.0f;
  void Start() override;
};

class BowlingTrigger : public engine::Component {
 public:
  void OnCollisionEnter(const engine::Collision& collision) override;
};

// On an effect template: as the effect appears, plays `sound` at `volume` and shakes the world's
// camera for `shake` seconds (a bomb's blast booms and jolts the view).
class BlastFeedback : public engine::Component {
 public:
  engine::AssetRef sound;
  float volume = 1.0f;
  float shake = 0.0f;
  void Start() override;
};

// On the scene's "World" node: a shot that fells at least `pins` pins is a strike, and the turn
// that scores it shakes the view for `shake` seconds, sets `burst` off amid the pins it felled and
// shows `banner` over the field. The banner's children's tweens (its pop) play from the start at
// once; its own tweens (its leaving: an alpha tween fades it out, and then it hides) wait for
// `bannerHold` seconds, or only until the pop is done once play stops running (the level over, the
// revive offered, the menu), so that it leaves as the panel comes rather than lingering over it.
class StrikeFeedback : public engine::Component {
 public:
  int pins = 5;
  float shake = 0.25f;
  engine::TemplateRef burst;
  engine::Ref<engine::GameObject> banner;
  float bannerHold = 0.95f;  // s of game time
  float bannerPop = 0.3f;    // s of game time its pop takes
  void Update() override;

 private:
  void ShowBanner();
  void UpdateBanner(const GameManager& gm);
  void BannerLeaves();

  float bannerAge_ = -1.0f;  // s the banner has shown, while it waits to leave; below 0: not waiting

  bool gateWasOpen_ = false;
  bool inTurn_ = false;  // a turn is being watched and has not been celebrated
  int scoreAtLaunch_ = 0;
  glm::vec3 burstAt_{0.0f};  // the middle of the pins standing at the launch
};

// Shakes the CameraShake on `world` (the scene's "World" node) for at least `seconds`.
void ShakeWorld(engine::GameObject* world, float seconds);

void RegisterEffects();

}  // namespace pinflick
