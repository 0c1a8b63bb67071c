// SoundHandle: a sound that was started, as the mixer's voice it plays on and which start on that
// voice it was. A stale handle (its sound over, the voice since reused) is harmless: it reaches
// nothing. An empty handle (no voice) is what a sound that did not start returns.
#pragma once

#include <cstdint>

namespace engine {

struct SoundHandle {
  int voice = -1;
  uint64_t serial = 0;
  explicit operator bool() const { return voice >= 0; }
};

}  // namespace engine
