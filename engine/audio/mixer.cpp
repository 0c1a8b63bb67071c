/*
 * Sums the active voices into one stereo buffer, then applies the master gain and the limiter.
 * Control calls only store new values under mutex_, and the next Mix picks them up: gains as
 * ramps, a stop as a countdown, a rate at once. Once started, a voice is freed only inside
 * MixVoice, at the clip's end, after its stop fade or on a sample that is not finite. Handles pair
 * a slot with a serial, so a reused slot ignores its old handles.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// NaN and infinity become 0, so a broken gain silences the voice. There is no upper bound, as the
// limiter comes later.
float SaneGain(float g) { return std::max(0.0f, Finite(g, 0.0f)); }
float SanePan(float p) { return std::clamp(Finite(p, 0.0f), -1.0f, 1.0f); }
// The lower bound keeps the rate above zero, so a voice's position moves forward on each frame and
// a one-shot reaches its end.
float SaneRate(float r) { return std::clamp(Finite(r, 1.0f), 1.0f / 64.0f, 64.0f); }

// At least one frame, because the ramp and the fade divide by these counts. 0.008 s at 44100 Hz
// gives 353 frames.
int FramesOf(float seconds, int sampleRate) {
  return std::max(1, static_cast<int>(std::lround(seconds * float(sampleRate))));
}

}  // namespace

Mixer::Mixer(MixerSettings settings)
    : rampFrames_(FramesOf(settings.rampSeconds, settings.sampleRate)),
      fadeFrames_(FramesOf(settings.stopFadeSeconds, settings.sampleRate)),
      voices_(static_cast<size_t>(std::max(1, settings.voices))),
      limiter_(settings.sampleRate, settings.limiter) {}

// The caller must hold mutex_, since the voice it points to may be changed or reused by another
// thread once the lock is gone.
Mixer::Voice* Mixer::Find(SoundHandle sound) {
  if (sound.voice < 0 || sound.voice >= voiceCount()) return nullptr;
  Voice& v = voices_[static_cast<size_t>(sound.voice)];
  return v.active && v.serial == sound.serial ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(SoundHandle sound) const { return const_cast<Mixer*>(this)->Find(sound); }

void Mixer::Aim(Voice& v) {
  v.targetLeft = v.gain * (1.0f - std::max(0.0f, v.pan));
  v.targetRight = v.gain * (1.0f - std::max(0.0f, -v.pan));
}

SoundHandle Mixer::Start(const VoiceStart& start) {
  if (!start.clip.data || start.clip.frames == 0) return {};
  std::lock_guard lock(mutex_);
  auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
  if (free == voices_.end()) return {};
  Voice& v = *free;
  // Clears what the slot's last sound left behind: position, stop fade and current gains.
  v = Voice{};
  v.clip = start.clip;
  v.rate = SaneRate(start.rate);
  v.gain = SaneGain(start.gain);
  v.pan = SanePan(start.pan);
  v.loop = start.loop;
  v.active = true;
  v.serial = nextSerial_++;
  Aim(v);
  // A one-shot's clip begins from silence, so it starts at its level; a loop glides in.
  if (!v.loop) {
    v.left = v.targetLeft;
    v.right = v.targetRight;
  }
  return {static_cast<int>(free - voices_.begin()), v.serial};
}

bool Mixer::IsPlaying(SoundHandle sound) const {
  std::lock_guard lock(mutex_);
  return Find(sound) != nullptr;
}

void Mixer::SetGain(SoundHandle sound, float gain) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(sound)) {
    v->gain = SaneGain(gain);
    Aim(*v);
  }
}

void Mixer::SetPan(SoundHandle sound, float pan) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(sound)) {
    v->pan = SanePan(pan);
    Aim(*v);
  }
}

void Mixer::SetRate(SoundHandle sound, float rate) {
  std::lock_guard lock(mutex_);
  // The rate needs no ramp: it changes the step between reads, not the level, so the waveform
  // stays continuous.
  if (Voice* v = Find(sound)) v->rate = SaneRate(rate);
}

void Mixer::Stop(SoundHandle sound) {
  std::lock_guard lock(mutex_);
  // A second Stop leaves a running fade alone; restarting it would jump the level back up.
  if (Voice* v = Find(sound); v && v->fadeLeft < 0) v->fadeLeft = fadeFrames_;
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.active && v.fadeLeft < 0) v.fadeLeft = fadeFrames_;
  }
}

int Mixer::playingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::SetMasterGain(float gain) {
  std::lock_guard lock(mutex_);
  masterTarget_ = std::clamp(Finite(gain, 0.0f), 0.0f, 1.0f);
  // Over silence the master gain can jump: there is nothing to click.
  if (std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; })) master_ = masterTarget_;
}

void Mixer::Mix(float* stereo, int frames) {
  if (frames <= 0) return;
  std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
  {
    std::lock_guard lock(mutex_);
    bool sounding = false;
    for (Voice& v : voices_) {
      if (!v.active) continue;
      sounding = true;
      MixVoice(v, stereo, frames);
    }
    if (!sounding) master_ = masterTarget_;  // as in SetMasterGain: nothing to click
    ApplyMaster(stereo, frames);
  }
  // Outside the lock, as only the audio thread uses the limiter. It also runs on silent buffers,
  // which pushes out the sound its look-ahead still holds.
  limiter_.Process(stereo, frames);
}

void Mixer::MixVoice(Voice& v, float* stereo, int frames) const {
  const float* data = v.clip.data;
  const size_t length = v.clip.frames;
  // A ramp never outlasts its buffer: with 441 ramp frames and a buffer of 256 it takes 256.
  const int ramp = std::min(frames, rampFrames_);
  const float stepLeft = (v.targetLeft - v.left) / float(ramp);
  const float stepRight = (v.targetRight - v.right) / float(ramp);
  for (int f = 0; f < frames; ++f) {
    const bool ramping = f + 1 < ramp;
    const float left = ramping ? v.left + stepLeft * float(f + 1) : v.targetLeft;
    const float right = ramping ? v.right + stepRight * float(f + 1) : v.targetRight;
    float fade = 1.0f;
    if (v.fadeLeft >= 0) {
      // The fade runs from fadeFrames_/fadeFrames_ down to 1/fadeFrames_, and the voice ends on
      // the frame after that, which may fall in the next buffer.
      if (v.fadeLeft == 0) {
        v.active = false;
        break;
      }
      fade = float(v.fadeLeft--) / float(fadeFrames_);
    }
    const auto i = static_cast<size_t>(v.position);
    const float frac = static_cast<float>(v.position - double(i));
    const float next = i + 1 < length ? data[i + 1] : (v.loop ? data[0] : 0.0f);
    const float s = (data[i] + (next - data[i]) * frac) * fade;
    // A sample that is not a number (a damaged clip) ends its voice here: it never reaches the
    // mix, where it would carry into the limiter and every sound after it.
    if (!std::isfinite(s * left) || !std::isfinite(s * right)) {
      v.active = false;
      break;
    }
    stereo[2 * f] += s * left;
    stereo[2 * f + 1] += s * right;
    v.position += v.rate;
    if (v.position >= double(length)) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      // A remainder rather than one subtraction, since a high rate can step over a very short loop
      // several times in one frame.
      v.position = std::fmod(v.position, double(length));
    }
  }
  v.left = v.targetLeft;
  v.right = v.targetRight;
}

void Mixer::ApplyMaster(float* stereo, int frames) {
  const int ramp = std::min(frames, rampFrames_);
  const float step = (masterTarget_ - master_) / float(ramp);
  for (int f = 0; f < frames; ++f) {
    const float g = f + 1 < ramp ? master_ + step * float(f + 1) : masterTarget_;
    stereo[2 * f] *= g;
    stereo[2 * f + 1] *= g;
  }
  master_ = masterTarget_;
}

}  // namespace engine
