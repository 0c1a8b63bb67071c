// MyTweenPostion: slides a widget in and out with the one position tween on its object. The
// tween's authored "from" is where the widget rests when in, its "to" where it rests when out
// (and where it is put whenever it is enabled), its delay the default delay of a slide in.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/tween.h"

#include <functional>

namespace pinflick {

class MyTweenPostion : public engine::Component {
 public:
  engine::Ref<engine::TweenPosition> tweens;
  glm::vec3 posIn{0.0f};
  glm::vec3 posOut{0.0f};
  float startDelay = 0.0f;  // s

  void Awake() override;
  void OnEnable() override;

  // Slides in after `delay` seconds; a negative delay uses the authored one.
  void ShowAnimIn(float delay);
  void ShowAnimIn() { ShowAnimIn(-1.0f); }  // for buttons and tween handlers
  // Slides out at once.
  void ShowAnimOut();
  // `callback` becomes the tween's only finish handler, for every later slide until replaced.
  void SetAnimFinishCallback(std::function<void()> callback);

 private:
  void Play(const glm::vec3& from, const glm::vec3& to, float delay);
};

void RegisterMyTweenPostion();

}  // namespace pinflick
