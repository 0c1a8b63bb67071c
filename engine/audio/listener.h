// The global listener volume: 0 silences every sound the game plays, 1 is full volume (values
// outside 0..1 count as the nearest end).
//
// The audio device's thread reads it for every buffer it mixes, so a change is heard at once, by
// the sounds already playing too. That is why it is an atomic behind a float's face: the game
// assigns and reads it as a plain float from the main thread.
#pragma once

#include <atomic>

namespace engine {

class ListenerVolume {
 public:
  constexpr explicit ListenerVolume(float v) : value_(v) {}
  ListenerVolume(const ListenerVolume&) = delete;
  ListenerVolume& operator=(const ListenerVolume&) = delete;

  ListenerVolume& operator=(float v) {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator float() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<float> value_;
};

struct AudioListener {
  static ListenerVolume volume;
};

}  // namespace engine
