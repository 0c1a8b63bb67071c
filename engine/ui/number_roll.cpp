/*
 * Keeps the number on the label (shown_) apart from the one asked for (target_) and eases between
 * them in Update. RollTo, RollShare and Release start a roll from whatever is shown by setting
 * from_ and zeroing t_. While held, step_ replaces target_ as the goal.
 */
#include "engine/ui/number_roll.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

void NumberRoll::RollTo(int64_t value) {
  if (!started_) {
    started_ = true;
    target_ = value;
    Show(value);
    return;
  }
  if (value == target_) return;
  target_ = value;
  if (!held_) RollFromShown(value);
}

void NumberRoll::Hold() {
  if (held_) return;
  held_ = true;
  // With step_ equal to shown_, rolling() turns false and a roll under way stops here.
  heldFrom_ = step_ = shown_;
}

void NumberRoll::RollShare(float share) {
  if (!held_) return;
  const double k = std::clamp(static_cast<double>(share), 0.0, 1.0);
  // Held from 100 with target 200, a share of 0.25 lets the label on to 125.
  const int64_t to = heldFrom_ + static_cast<int64_t>(std::llround(static_cast<double>(target_ - heldFrom_) * k));
  // Only onwards: a target that moved back under the steps already taken waits for the release.
  if ((target_ >= heldFrom_) ? to <= step_ : to >= step_) return;
  step_ = to;
  from_ = shown_;
  t_ = 0.0f;
}

void NumberRoll::Release() {
  if (!held_) return;
  held_ = false;
  RollFromShown(target_);
}

void NumberRoll::Set(int64_t value) {
  started_ = true;
  held_ = false;
  target_ = value;
  Show(value);
}

void NumberRoll::RollFromShown(int64_t to) {
  from_ = shown_;
  step_ = to;
  t_ = 0.0f;
}

void NumberRoll::Update() {
  if (!rolling()) return;
  // Toward the target, or, held, toward the last step let on.
  const int64_t to = held_ ? step_ : target_;
  t_ += Engine::time().unscaledDeltaTime;
  if (duration <= 0.0f || t_ >= duration) {
    // Ends on the exact integer, free of the rounding through double, and rolling() turns false.
    Show(to);
    return;
  }
  const double k = Ease(TweenCurve::EaseOut, t_ / duration);
  Show(from_ + static_cast<int64_t>(std::llround(static_cast<double>(to - from_) * k)));
}

void NumberRoll::Show(int64_t value) {
  shown_ = value;
  if (auto* label = gameObject().GetComponent<Label>()) label->text = std::to_string(value);
}

}  // namespace engine
