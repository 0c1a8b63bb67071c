/*
 * Plays one position tween in either direction by rewriting its ends before each slide. Awake must
 * copy the authored ends and delay first, because Play overwrites them on the tween.
 */
#include "game/ui/MyTweenPostion.h"

#include "engine/core/game_object.h"
#include "engine/data/registry.h"

namespace pinflick {

void MyTweenPostion::Awake() {
  tweens = gameObject().GetComponent<engine::TweenPosition>();
  if (!tweens) return;
  posIn = tweens->from;
  posOut = tweens->to;
  startDelay = tweens->delay;
}

// If no tween was found, posOut is still zero and the widget goes to its local origin.
void MyTweenPostion::OnEnable() { transform().SetLocalPosition(posOut); }

// A delay of 0 is honoured and starts at once; only a negative one falls back to startDelay.
void MyTweenPostion::ShowAnimIn(float delay) { Play(posOut, posIn, delay >= 0.0f ? delay : startDelay); }

void MyTweenPostion::ShowAnimOut() { Play(posIn, posOut, 0.0f); }

void MyTweenPostion::SetAnimFinishCallback(std::function<void()> callback) {
  if (tweens) tweens->SetOnFinished(std::move(callback));
}

void MyTweenPostion::Play(const glm::vec3& from, const glm::vec3& to, float delay) {
  if (!tweens) return;
  tweens->from = from;
  tweens->to = to;
  tweens->delay = delay;
  tweens->SetEnabled(true);
  tweens->ResetToBeginning();
}

void RegisterMyTweenPostion() {
  engine::TypeRegistry::Get()
      .Register<MyTweenPostion>("MyTweenPostion")
      .Method("ShowAnimIn", static_cast<void (MyTweenPostion::*)()>(&MyTweenPostion::ShowAnimIn))
      .Method("ShowAnimOut", &MyTweenPostion::ShowAnimOut);
}

}  // namespace pinflick
