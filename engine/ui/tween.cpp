/*
 * Plays a value over time: Update gathers the time past the delay, Sample folds it into 0..1 by
 * the style, Ease bends that by the curve and Apply receives the result. A Once tween ends in
 * Finish, which disables it, runs the handlers and then calls the method named by onFinished.
 * Looping tweens can come to rest after idleRounds rounds, which HoldsStill decides before each
 * step, until a press wakes them.
 */
#include "engine/ui/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/handlers.h"
#include "engine/input/input.h"
#include "engine/ui/widget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// Input is clamped but the result is not: the Back curves and Wobble leave 0..1, so Apply can get
// values outside it.
float Ease(TweenCurve curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    case TweenCurve::Linear:
      return t;
    case TweenCurve::EaseIn:
      return t * t * t;
    case TweenCurve::EaseOut: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case TweenCurve::EaseInOut:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case TweenCurve::EaseOutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
      const float u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
    case TweenCurve::EaseInBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
      return c3 * t * t * t - c1 * t * t;
    }
    case TweenCurve::Wobble:
      // Two full sine swings that die away, starting and ending at 0; at t = 0.125 the value is
      // 0.875.
      return std::sin(t * 4.0f * std::numbers::pi_v<float>) * (1.0f - t);
    case TweenCurve::EaseOutBounce: {
      constexpr float n = 7.5625f, d = 2.75f;
      // The arcs meet at 1: at t = 1/d the first gives n / (d * d) = 7.5625 / 7.5625 = 1, and the
      // next dips to 0.75 halfway before returning to 1.
      if (t < 1.0f / d) return n * t * t;
      if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
      }
      if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
      }
      t -= 2.625f / d;
      return n * t * t + 0.984375f;
    }
  }
  return t;
}

void Tween::ResetToBeginning() {
  waited_ = 0.0f;
  elapsed_ = 0.0f;
  finished_ = false;
  countFrom_ = 0.0f;
  resting_ = false;
  Sample(0.0f);
}

void Tween::PlayForward() {
  finished_ = false;
  SetEnabled(true);
}

void Tween::AddOnFinished(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
void Tween::RemoveAllOnFinished() { handlers_.clear(); }
void Tween::SetOnFinished(std::function<void()> handler) {
  handlers_.clear();
  handlers_.push_back(std::move(handler));
}

void Tween::Sample(float factor) {
  float f = std::max(factor, 0.0f);
  if (style != TweenStyle::Once) {
    // A round is 0..1 (Loop) or 0..1 forward and 1..2 back (PingPong), then `rest` held at 0.
    const float round = style == TweenStyle::PingPong ? 2.0f : 1.0f;
    // In units of duration: a PingPong of 0.5 s with rest 1 has a span of 4, so factor 5.5 folds
    // to 1.5 and then 0.5 on the way back, while factor 3 falls in the rest and gives 0.
    const float span = round + std::max(rest, 0.0f) / std::max(duration, 1e-6f);
    if (f >= span) f = std::fmod(f, span);
    if (f > round) f = 0.0f;
    if (style == TweenStyle::PingPong && f > 1.0f) f = 2.0f - f;
  }
  Apply(Ease(curve, std::clamp(f, 0.0f, 1.0f)));
}

float Tween::RoundSeconds() const {
  const float round = style == TweenStyle::PingPong ? 2.0f : 1.0f;
  return round * std::max(duration, 1e-6f) + std::max(rest, 0.0f);
}

bool Tween::HoldsStill() {
  if (idleRounds <= 0 || style == TweenStyle::Once) return false;
  const uint64_t presses = Input::Exists() ? Input::Get().presses() : pressesSeen_;
  const float roundSeconds = RoundSeconds();
  if (presses != pressesSeen_) {
    // A touch: the wobble (or whatever plays) plays on from where it stands, its rounds counted
    // again from the one under way.
    pressesSeen_ = presses;
    if (resting_) {
      resting_ = false;
      countFrom_ = elapsed_;
    } else {
      // Skips the whole rounds played: with rounds of 2 s counted from 0, a press at 5 s moves the
      // count to 4.
      countFrom_ += std::floor(std::max(elapsed_ - countFrom_, 0.0f) / roundSeconds) * roundSeconds;
    }
  }
  if (!resting_ && elapsed_ - countFrom_ >= static_cast<float>(idleRounds) * roundSeconds) {
    // The last round and its rest are over: the start, held until the next press.
    resting_ = true;
    // Pinned to the end of a round, so that a press resumes from the start of the next one, not
    // partway in.
    elapsed_ = countFrom_ + static_cast<float>(idleRounds) * roundSeconds;
    Sample(0.0f);
  }
  return resting_;
}

void Tween::Update() {
  if (finished_ || HoldsStill()) return;
  const Time& time = Engine::time();
  const float dt = static_cast<float>(ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime);
  if (waited_ < delay) {
    waited_ += dt;
    if (waited_ < delay) return;
    elapsed_ += waited_ - delay;  // the part of this frame after the delay
  } else {
    elapsed_ += dt;
  }
  const float d = std::max(duration, 1e-6f);
  if (style == TweenStyle::Once && elapsed_ >= d) {
    Sample(1.0f);
    Finish();
    return;
  }
  Sample(elapsed_ / d);
}

void Tween::Finish() {
  // Both are set before the handlers run, so that one of them can start the tween again and have
  // it last.
  finished_ = true;
  SetEnabled(false);
  // A handler may replace the handlers (or reset the tween): run a copy.
  auto handlers = handlers_;
  const Ref<Tween> self(this);
  for (auto& h : handlers) h();
  // The handlers may have taken the tween away with its object.
  if (!self || onFinished.empty() || finishTarget.expired()) return;
  if (const BoundMethod m = FindHandler(gameObject(), finishTarget.get(), onFinished)) {
    (*m.method)(*m.component);
  } else {
    log::Warn("tween on '{}': no method '{}' to call", gameObject().name(), onFinished);
  }
}

namespace tween_values {

void LocalPosition(GameObject& object, const glm::vec3& position) { object.transform().SetLocalPosition(position); }
void LocalScale(GameObject& object, const glm::vec3& scale) { object.transform().SetLocalScale(scale); }
void LocalEulerAngles(GameObject& object, const glm::vec3& degrees) { object.transform().SetLocalEulerAngles(degrees); }
void WidgetAlpha(GameObject& object, const float& alpha) {
  if (auto* w = object.GetComponent<Widget>()) w->alpha = alpha;
}

}  // namespace tween_values

}  // namespace engine
