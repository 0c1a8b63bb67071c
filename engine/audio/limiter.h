// Limiter: the master bus's guard against clipping. However many sounds pile up, what leaves it
// stays under the ceiling; a sound that peaks below the ceiling passes untouched, at its level.
//
// A peak limiter with a short look-ahead: the output is the input delayed by `lookahead`, and the
// gain starts to fall as soon as a peak above the ceiling enters, so that it has glided down (over
// the look-ahead) by the time that peak leaves; no sample is ever cut. After the peaks the gain
// recovers towards 1 with the `release` time constant. A gentle soft clip above the ceiling follows
// as the safety net, so nothing reaches full scale even by rounding.
//
// Works in place on interleaved stereo float frames (full scale = 1). Both channels share one gain,
// so a sound keeps its place between them. One thread at a time; Process allocates nothing.
#pragma once

#include <vector>

namespace engine {

struct LimiterSettings {
  float ceilingDb = -1.0f;  // dBFS
  float lookaheadSeconds = 0.0015f;
  float releaseSeconds = 0.1f;  // time constant of the recovery
};

class Limiter {
 public:
  Limiter(int sampleRate, LimiterSettings settings = {});

  void Process(float* stereo, int frames);
  // Forgets the past: silence in the delay line, gain 1.
  void Reset();

  float ceiling() const { return ceiling_; }  // as a fraction of full scale
  // How many frames late a sound comes out.
  int latencyFrames() const { return length_ - 1; }
  // The gain applied to the last frame that came out (1: not limiting).
  float gain() const { return gain_; }

 private:
  float Needed(float left, float right) const;
  float HeldMinimum() const;
  static float SoftClip(float x, float knee);

  float ceiling_;
  float release_;              // per-frame step of the recovery, as a fraction of the way left to 1
  int length_;                 // look-ahead window in frames
  std::vector<float> delay_;   // length_ stereo frames, a ring
  std::vector<float> needed_;  // the gain each frame in the window needs, a ring
  std::vector<float> held_;    // the held gain of the last length_ frames, a ring
  int at_ = 0;
  double heldSum_ = 0;
  float hold_ = 1;
  float gain_ = 1;
};

}  // namespace engine
