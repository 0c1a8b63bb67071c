// Mixer: the game's own sound mixer, free of any device. It sums every playing voice in float into
// a stereo buffer and passes the sum through the master bus (the listener's gain, then the
// Limiter), so a pile-up of sounds never clips and a single sound comes out at its own level.
//
// A voice plays one clip: mono float samples, read at a rate (the pitch ratio: 2 is an octave up
// and lasts half as long) with linear interpolation, placed between the speakers by a pan, looped
// or played once. Changes of gain, pan and the master gain glide over a short ramp at the start of
// the next buffer, so that no change clicks; a stopped voice fades out over a few milliseconds. A
// loop fades in over the same ramp, since its clip starts wherever its waveform is.
//
// Pan law (gentle, louder side at full level): left = 1 − max(0, pan), right = 1 − max(0, −pan).
//
// Threading: every method may be called from any thread. The state shared with the audio thread
// sits behind one mutex that each side holds only briefly (Mix holds it while it sums one buffer);
// Mix allocates nothing.
#pragma once

#include "engine/audio/limiter.h"
#include "engine/audio/sound_handle.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

// A clip as the mixer reads it: mono samples at the output rate, full scale = 1. The samples
// belong to whoever starts a voice on them and must outlive every voice that plays them.
struct ClipSamples {
  const float* data = nullptr;
  size_t frames = 0;
};

struct VoiceStart {
  ClipSamples clip;
  float gain = 1.0f;  // linear
  float pan = 0.0f;   // -1 left .. 1 right
  float rate = 1.0f;  // pitch ratio
  bool loop = false;
};

struct MixerSettings {
  int sampleRate = 44100;
  int voices = 32;                 // sounds that can play at once
  float rampSeconds = 0.01f;       // how long a change of gain or pan takes
  float stopFadeSeconds = 0.008f;  // how long a stopped voice takes to fall silent
  LimiterSettings limiter;
};

class Mixer {
 public:
  explicit Mixer(MixerSettings settings = {});

  // Takes the lowest free voice; empty when every voice is busy or the clip has no samples.
  SoundHandle Start(const VoiceStart& start);
  // True from Start until the clip ends or the stop fade is over.
  bool IsPlaying(SoundHandle sound) const;
  void SetGain(SoundHandle sound, float gain);
  void SetPan(SoundHandle sound, float pan);
  void SetRate(SoundHandle sound, float rate);
  void Stop(SoundHandle sound);
  void StopAll();
  int playingCount() const;
  int voiceCount() const { return static_cast<int>(voices_.size()); }

  // The listener's gain over the whole mix (clamped to 0..1).
  void SetMasterGain(float gain);

  // The audio thread's call: overwrites `frames` interleaved stereo frames with the next stretch
  // of the mix, limited. One thread only.
  void Mix(float* stereo, int frames);
  // How many frames late a started sound comes out of Mix (the limiter's look-ahead).
  int latencyFrames() const { return limiter_.latencyFrames(); }
  const Limiter& limiter() const { return limiter_; }

 private:
  struct Voice {
    ClipSamples clip;
    double position = 0;  // in clip frames
    float rate = 1;
    float gain = 1, pan = 0;
    float left = 0, right = 0;              // the gains now
    float targetLeft = 0, targetRight = 0;  // where the ramp is headed
    int fadeLeft = -1;                      // frames of the stop fade to go; -1 while not stopping
    bool loop = false;
    bool active = false;
    uint64_t serial = 0;
  };

  Voice* Find(SoundHandle sound);
  const Voice* Find(SoundHandle sound) const;
  static void Aim(Voice& v);
  void MixVoice(Voice& v, float* stereo, int frames) const;
  void ApplyMaster(float* stereo, int frames);

  int rampFrames_;
  int fadeFrames_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextSerial_ = 1;
  float master_ = 1, masterTarget_ = 1;
  Limiter limiter_;  // the audio thread's alone
};

}  // namespace engine
