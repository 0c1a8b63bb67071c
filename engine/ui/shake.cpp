/*
 * Drives the widget's nudge and flash from the time since Play and ends by disabling itself, so
 * that a finished shake and one cut short both come to rest through OnDisable.
 */
#include "engine/ui/shake.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/widget.h"

#include <cmath>
#include <numbers>

namespace engine {

void Shake::Play() {
  t_ = 0.0f;
  SetEnabled(true);
  Show(0.0f);
}

void Shake::Update() {
  const Time& time = Engine::time();
  t_ += ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
  if (!(t_ < duration)) {
    SetEnabled(false);  // OnDisable puts the widget back at rest
    return;
  }
  Show(t_);
}

void Shake::OnDisable() {
  t_ = duration;
  if (auto* w = gameObject().GetComponent<Widget>()) {
    w->nudge = {0.0f, 0.0f};
    w->flash.a = 0.0f;
  }
}

void Shake::Show(float t) {
  auto* w = gameObject().GetComponent<Widget>();
  if (!w) return;
  const float k = duration > 0.0f ? t / duration : 1.0f;
  const float fade = 1.0f - k;
  // With reach 12 and 3 swings, a twelfth of the way in the sine is 1 and the nudge is 12 * 11/12
  // = 11.
  w->nudge = {reach * fade * std::sin(2.0f * std::numbers::pi_v<float> * swings * k), 0.0f};
  w->flash = {flash.r, flash.g, flash.b, flash.a * fade};
}

}  // namespace engine
