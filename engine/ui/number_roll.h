// NumberRoll: a label that shows a whole number rolls to each new value instead of jumping, over
// `duration` seconds of real time (coins counting up as they arrive, also while the game is paused).
// The first value is shown at once. A new value in the middle of a roll rolls on from the number
// shown. The label always ends on exactly the value last given.
#pragma once

#include "engine/core/component.h"

#include <cstdint>

namespace engine {

class NumberRoll : public Component {
 public:
  float duration = 0.4f;

  void RollTo(int64_t value);
  int64_t target() const { return target_; }
  bool rolling() const { return shown_ != target_; }

  void Update() override;

 private:
  void Show(int64_t value);

  bool started_ = false;
  int64_t from_ = 0;
  int64_t shown_ = 0;
  int64_t target_ = 0;
  float t_ = 0.0f;
};

}  // namespace engine
