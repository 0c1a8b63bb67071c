#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int sampleRate, LimiterSettings settings)
    : ceiling_(std::pow(10.0f, std::min(settings.ceilingDb, 0.0f) / 20.0f)),
      release_(1.0f - std::exp(-1.0f / (std::max(settings.releaseSeconds, 1e-4f) * float(sampleRate)))),
      length_(std::max(1, static_cast<int>(std::lround(settings.lookaheadSeconds * float(sampleRate))))) {
  delay_.resize(2 * static_cast<size_t>(length_));
  needed_.resize(static_cast<size_t>(length_));
  held_.resize(static_cast<size_t>(length_));
  Reset();
}

void Limiter::Reset() {
  std::fill(delay_.begin(), delay_.end(), 0.0f);
  std::fill(needed_.begin(), needed_.end(), 1.0f);
  std::fill(held_.begin(), held_.end(), 1.0f);
  at_ = 0;
  heldSum_ = length_;
  hold_ = 1;
  gain_ = 1;
}

float Limiter::Needed(float left, float right) const {
  const float peak = std::max(std::abs(left), std::abs(right));
  return peak > ceiling_ ? ceiling_ / peak : 1.0f;
}

float Limiter::HeldMinimum() const { return *std::min_element(needed_.begin(), needed_.end()); }

float Limiter::SoftClip(float x, float knee) {
  const float a = std::abs(x);
  if (a <= knee) return x;
  const float room = 1.0f - knee;
  return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

// Why the output never passes the ceiling: the gain for the frame leaving now is the mean of the
// last `length_` held values, and each of those is a minimum over a window that contains the
// leaving frame's own need; so the mean is no more than that need.
void Limiter::Process(float* stereo, int frames) {
  const auto size = static_cast<size_t>(length_);
  for (int f = 0; f < frames; ++f) {
    float* frame = stereo + 2 * f;
    // Nothing that is not a number enters the delay line or the gain: the limiter's state stays
    // sound whatever it is given.
    for (int c = 0; c < 2; ++c) {
      if (!std::isfinite(frame[c])) frame[c] = 0.0f;
    }
    const auto at = static_cast<size_t>(at_);
    needed_[at] = Needed(frame[0], frame[1]);
    hold_ = std::min(HeldMinimum(), hold_ + (1.0f - hold_) * release_);
    heldSum_ += double(hold_) - double(held_[at]);
    held_[at] = hold_;
    delay_[2 * at] = frame[0];
    delay_[2 * at + 1] = frame[1];

    const size_t oldest = (at + 1) % size;
    gain_ = static_cast<float>(heldSum_ / double(length_));
    frame[0] = SoftClip(delay_[2 * oldest] * gain_, ceiling_);
    frame[1] = SoftClip(delay_[2 * oldest + 1] * gain_, ceiling_);

    at_ = static_cast<int>(oldest);
    if (at_ == 0) {  // once a window, the running sum is made afresh so that it cannot drift
      heldSum_ = 0;
      for (float h : held_) heldSum_ += h;
    }
  }
}

}  // namespace engine
