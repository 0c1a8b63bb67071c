// The independent clock that the running game uses, installed by the app (none in tests unless a
// test installs one).
#pragma once

#include "engine/device/independent_clock.h"

namespace engine {

class SharedClock {
 public:
  static void Install(IndependentClock* clock) { clock_ = clock; }
  static IndependentClock* Get() { return clock_; }

 private:
  static inline IndependentClock* clock_ = nullptr;
};

}  // namespace engine
