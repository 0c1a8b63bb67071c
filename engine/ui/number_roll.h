// NumberRoll: a label that shows a whole number rolls to each new value instead of jumping, over
// `duration` seconds of real time (coins counting up as they arrive, also while the game is paused).
// The first value is shown at once. A new value in the middle of a roll rolls on from the number
// shown. The label always ends on exactly the value last given.
//
// Held, the label stays on the number it shows while new values only move the target: whoever holds
// it lets it on in steps (RollShare, coins landing one by one) and then lets go (Release), when it
// rolls on to the last value given.
#pragma once

#include "engine/core/component.h"

#include <cstdint>

namespace engine {

class NumberRoll : public Component {
 public:
  float duration = 0.4f;

  void RollTo(int64_t value);
  int64_t target() const { return target_; }
  // The label is on its way to a number it has not reached.
  bool rolling() const { return shown_ != (held_ ? step_ : target_); }

  void Hold();
  // Held: rolls to `share` (0..1) of the way from where the hold began to the target, never back.
  void RollShare(float share);
  void Release();
  // Shows `value` at once, without a roll, and lets go of a hold.
  void Set(int64_t value);

  void Update() override;

 private:
  void Show(int64_t value);

  void RollFromShown(int64_t to);

  bool started_ = false;
  bool held_ = false;
  int64_t heldFrom_ = 0;
  int64_t step_ = 0;  // held: where the steps have let the label roll to
  int64_t from_ = 0;
  int64_t shown_ = 0;
  int64_t target_ = 0;
  float t_ = 0.0f;
};

}  // namespace engine
