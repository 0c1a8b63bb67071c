/*
 * Rolls a label's number towards a target by easing from the number shown when the roll began, one
 * step per Update, until the two are equal.
 */
#include "engine/ui/number_roll.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"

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
  from_ = shown_;
  target_ = value;
  t_ = 0.0f;
}

void NumberRoll::Update() {
  if (!rolling()) return;
  t_ += Engine::time().unscaledDeltaTime;
  if (duration <= 0.0f || t_ >= duration) {
    Show(target_);
    return;
  }
  const double k = Ease(TweenCurve::EaseOut, t_ / duration);
  // Rolling from 100 to 200, half the duration gives k = 0.875, and 187.5 rounds to 188.
  Show(from_ + static_cast<int64_t>(std::llround(static_cast<double>(target_ - from_) * k)));
}

void NumberRoll::Show(int64_t value) {
  shown_ = value;
  if (auto* label = gameObject().GetComponent<Label>()) label->text = std::to_string(value);
}

}  // namespace engine
