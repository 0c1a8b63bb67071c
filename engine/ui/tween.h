// Tweens: a value of the object they sit on, moved from `from` to `to` over `duration` seconds
// after `delay`, along a curve, in game time or (ignoreTimeScale) real time.
//
// A tween plays while it is enabled. ResetToBeginning puts it back to its start (the delay counts
// again) and shows `from` at once. A Once tween that reaches its end shows `to`, disables itself
// and then calls its finish handlers, each once; Loop starts over, PingPong turns back, and neither
// ever finishes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Wobble swings from 0 to 1, to -1 and back twice, dying away, and ends at 0: with `from` the
// resting value, `to` is the swing's reach on either side.
enum class TweenCurve { Linear, EaseIn, EaseOut, EaseInOut, EaseOutBack, EaseInBack, EaseOutBounce, Wobble };
template <>
struct EnumNames<TweenCurve> {
  static constexpr std::array<std::string_view, 8> names = {"Linear",      "EaseIn",     "EaseOut",       "EaseInOut",
                                                            "EaseOutBack", "EaseInBack", "EaseOutBounce", "Wobble"};
};
enum class TweenStyle { Once, Loop, PingPong };
template <>
struct EnumNames<TweenStyle> {
  static constexpr std::array<std::string_view, 3> names = {"Once", "Loop", "PingPong"};
};

// The eased value of a curve at t in 0..1 (EaseOutBack overshoots a little past 1).
float Ease(TweenCurve curve, float t);

class Tween : public Component {
 public:
  float duration = 0.25f;
  float delay = 0.0f;
  TweenCurve curve = TweenCurve::EaseOut;
  TweenStyle style = TweenStyle::Once;
  // Loop and PingPong: seconds held still at the start between two rounds (a PingPong's round is
  // there and back), so that an idle screen is still most of the time.
  float rest = 0.0f;
  // Loop and PingPong: the rounds played, the one under way counted, after the tween starts and
  // after each press of the pointer; then it holds still at its start until the next press, so
  // that a screen nobody touches comes to rest and costs nothing to draw (0 or less: it plays on).
  int idleRounds = 0;
  bool ignoreTimeScale = false;
  // A finish handler bound by name, as a button's are (on `finishTarget`, or up the tree).
  Ref<GameObject> finishTarget;
  std::string onFinished;

  void ResetToBeginning();
  // Enables the tween; it plays on from where it stands.
  void PlayForward();
  // Seconds of the tween played so far, the delay not counted.
  float elapsed() const { return elapsed_; }
  bool isFinished() const { return finished_; }
  // Held still by idleRounds until the next press.
  bool isResting() const { return resting_; }

  void AddOnFinished(std::function<void()> handler);
  void RemoveAllOnFinished();
  // Only `handler` from now on.
  void SetOnFinished(std::function<void()> handler);

  void Update() override;
  // Shows the value at `factor` (0..1 of the duration, before easing).
  void Sample(float factor);

 protected:
  virtual void Apply(float eased) = 0;

 private:
  void Finish();
  float RoundSeconds() const;
  // idleRounds: counts the rounds again after a press, and comes to rest after the last.
  bool HoldsStill();

  float waited_ = 0.0f;
  float elapsed_ = 0.0f;
  bool finished_ = false;
  float countFrom_ = 0.0f;  // elapsed_ at the start of the first round counted
  uint64_t pressesSeen_ = 0;
  bool resting_ = false;
  std::vector<std::function<void()>> handlers_;
};

// A tween of one value of its object, moved in a straight line from `from` to `to` (of type V,
// kFrom and kTo on every axis unless set) and shown by kShow. The first values are whole numbers:
// not every compiler the game is built with takes a float as a template argument.
template <class V, int kFrom, int kTo, void (*kShow)(GameObject&, const V&)>
class ValueTween : public Tween {
 public:
  V from{static_cast<float>(kFrom)};
  V to{static_cast<float>(kTo)};

 protected:
  void Apply(float eased) override { kShow(gameObject(), from + (to - from) * eased); }
};

// How each tween shows its value.
namespace tween_values {
void LocalPosition(GameObject& object, const glm::vec3& position);
void LocalScale(GameObject& object, const glm::vec3& scale);
void LocalEulerAngles(GameObject& object, const glm::vec3& degrees);
void WidgetAlpha(GameObject& object, const float& alpha);  // of the Widget on the object
}  // namespace tween_values

// The local position of its object.
using TweenPosition = ValueTween<glm::vec3, 0, 0, tween_values::LocalPosition>;
// The local scale of its object.
using TweenScale = ValueTween<glm::vec3, 1, 1, tween_values::LocalScale>;
// The local rotation of its object, as Euler degrees.
using TweenRotation = ValueTween<glm::vec3, 0, 0, tween_values::LocalEulerAngles>;
// The alpha of the Widget on its object.
using TweenAlpha = ValueTween<float, 0, 1, tween_values::WidgetAlpha>;

}  // namespace engine
