/*
 * Turns presses and clicks on a widget into calls of named handlers, a pressed look and a sound.
 * OnPress sets the held state and clears shown_; Update then moves the look a step each frame and
 * ShowLook writes it to the widget, until the look settles and Update goes idle again. Press,
 * release and click handlers all go through Call, which looks the name up at that moment.
 */
#include "engine/ui/button.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/handlers.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

#include <algorithm>

namespace engine {
namespace {

constexpr float kPressSeconds = 0.08f;
constexpr float kSpringSeconds = 0.12f;

}  // namespace

void Button::OnPress(bool isDown) {
  // A release passes even when the button has stopped being interactable, so it cannot stay held;
  // it springs back without calling onRelease.
  if (isDown == held_ || (isDown && !interactable)) return;
  held_ = isDown;
  if (!isDown) {
    // A press can end during the overshoot of an earlier spring, where look_ is below 0; the new
    // spring then starts from rest.
    springFrom_ = std::max(look_, 0.0f);
    spring_ = 0.0f;
  }
  shown_ = false;
  if (interactable) Call(isDown ? onPress : onRelease);
}

void Button::Update() {
  if (shown_) return;
  const float dt = Engine::time().unscaledDeltaTime;
  if (held_) {
    // A frame of 0.016 s adds 0.2, so a press from rest is full after five.
    look_ = std::min(std::max(look_, 0.0f) + dt / kPressSeconds, 1.0f);
  } else {
    spring_ = std::min(spring_ + dt / kSpringSeconds, 1.0f);
    // Ease-out-back overshoots: the look passes rest (a little larger than at rest) and settles.
    look_ = spring_ >= 1.0f ? 0.0f : springFrom_ * (1.0f - Ease(TweenCurve::EaseOutBack, spring_));
  }
  ShowLook();
  shown_ = !held_ ? spring_ >= 1.0f : look_ >= 1.0f;
}

void Button::OnDisable() {
  // A release that arrives after this matches held_ and is ignored by OnPress.
  held_ = false;
  look_ = 0.0f;
  spring_ = 1.0f;
  ShowLook();
  shown_ = true;
}

void Button::ShowLook() {
  Widget* w = gameObject().GetComponent<Widget>();
  if (!w) return;
  w->pressScale = 1.0f + (pressScale - 1.0f) * look_;
  w->pressDarken = pressDarken * std::max(look_, 0.0f);
}

Button::Bound Button::Resolve(const std::string& handler) const {
  if (target.expired()) return {};
  const BoundMethod m = FindHandler(gameObject(), target.get(), handler);
  Bound b;
  b.component = m.component;
  b.method = m.method;
  return b;
}

void Button::Click() {
  if (!interactable) return;
  // A handler may click another button in turn: the outer one is current again after it.
  Button* outer = clicking_;
  clicking_ = this;
  Call(onClick);
  clicking_ = outer;
}

void Button::Call(const std::string& handler) {
  if (handler.empty()) return;
  if (Bound b = Resolve(handler)) {
    (*b.method)(*b.component);
  } else {
    log::Warn("button '{}': no method '{}' to call", gameObject().name(), handler);
  }
}

void ClickSound::OnPress(bool isDown) {
  const SoundTrigger wanted = isDown ? SoundTrigger::OnPress : SoundTrigger::OnRelease;
  if (trigger == wanted && !clip.empty() && AudioSystem::Exists()) AudioSystem::Get().PlayOneShot(clip, volume);
}

void ClickSound::OnClicked() {
  if (!clip.empty() && AudioSystem::Exists()) AudioSystem::Get().PlayOneShot(clip, volume);
  if (UiSystem::Exists()) UiSystem::Get().RunClickHook();
}

}  // namespace engine
