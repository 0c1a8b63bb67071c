// AudioSystem: the sound device and the clips it plays.
//
// One exists at a time (AudioSystem::Get() / Exists()); the app makes it, opens it and keeps it for
// the whole run. Open() starts the device through SDL_mixer (44100 Hz, 16-bit stereo, a small
// buffer, 32 mixing channels so that one-shots overlap); with no usable device it logs why and
// returns false, and the game carries on silent: every play request is still counted.
//
// Clips are sound files of synthesis parameters (see synth.h) named by resource path. Each is
// synthesised the first time it is played (or preloaded) and kept for as long as the device stays
// open. A clip whose file is missing or broken is logged once and then stays silent.
//
// A one-shot takes a free channel and never cuts off a sound still playing; when all channels are
// busy the new sound is dropped. Its volume is clamp(volumeScale, 0, 1) × AudioListener::volume,
// taken when it starts (and scaled by the mix's headroom). At volume 0 no channel is used at all,
// though the request still counts.
//
// Main thread only.
#pragma once

#include "engine/data/codecs.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace engine {

struct AudioSettings {
  int sampleRate = 44100;
  int bufferFrames = 512;  // per device callback: about 12 ms at 44100 Hz
  int mixChannels = 32;    // sounds that can play at once
  // Every sound is scaled by this on top of its own volume, so that several loud ones at once
  // (a strike knocks over ten pins) sum without clipping: 0.5 is -6 dB.
  float headroom = 0.5f;
  // PlayAt leans a sound towards the side it comes from: fully (by maxPan) at panWidth world units
  // left or right of listenerX. panWidth 0 plays every world sound centred.
  float panWidth = 6.0f;
  float maxPan = 0.3f;  // 0..1; 1 would be hard left or right
  float listenerX = 0.0f;
};

// A sound that was started: which channel and which start on it. Stale handles are harmless.
struct SoundHandle {
  int channel = -1;
  uint64_t serial = 0;
  explicit operator bool() const { return channel >= 0; }
};

class AudioSystem {
 public:
  struct Counts {
    int requested = 0;  // PlayOneShot and PlayAt calls for a clip
    int started = 0;    // that took a channel
    int silent = 0;     // skipped because their volume was 0
    int dropped = 0;    // skipped because every channel was busy
    int unplayable = 0; // skipped because the device is closed or the clip is broken
  };

  explicit AudioSystem(AudioSettings settings = {});
  ~AudioSystem();  // closes the device
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& Get();
  static bool Exists();

  // Opens the device; false, logged, when there is none (or it is already open: true).
  bool Open();
  void Close();
  bool isOpen() const { return open_; }
  // The device's actual rate and channel count while open (0 when closed).
  int deviceRate() const { return deviceRate_; }
  int deviceChannels() const { return deviceChannels_; }

  AudioSettings& settings() { return settings_; }

  // Synthesises `clip` now, so that its first play does not wait for it. False when the device is
  // closed or the clip cannot be made (logged).
  bool Preload(const AssetRef& clip);
  // The clip's length in seconds once it is loaded; 0 otherwise.
  double ClipSeconds(const AssetRef& clip) const;

  SoundHandle PlayOneShot(const AssetRef& clip, float volumeScale = 1.0f);
  // A sound from a point of the world: full volume, leaning gently by x (see AudioSettings).
  SoundHandle PlayAt(const AssetRef& clip, const glm::vec3& position, float volumeScale = 1.0f);

  bool IsPlaying(SoundHandle sound) const;
  // Fades the sound out over a few milliseconds (no click).
  void Stop(SoundHandle sound);
  void StopAll();
  int playingCount() const;

  const Counts& counts() const { return counts_; }
  size_t loadedClipCount() const { return clips_.size(); }

 private:
  struct Clip {
    std::vector<int16_t> frames;  // interleaved for the device's channels
    Mix_Chunk* chunk = nullptr;   // over `frames`; null for a clip that could not be made
    double seconds = 0;
  };

  Clip* Load(const AssetRef& clip);
  SoundHandle Start(const AssetRef& clip, float volumeScale, float pan);
  void FreeClips();

  AudioSettings settings_;
  bool open_ = false;
  int deviceRate_ = 0;
  int deviceChannels_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Clip>> clips_;
  std::vector<uint64_t> serials_;  // per channel: the serial of the sound last started on it
  uint64_t nextSerial_ = 1;
  Counts counts_;
};

}  // namespace engine
