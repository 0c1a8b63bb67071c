// AudioSystem: the sound device and the clips it plays.
//
// One exists at a time (AudioSystem::Get() / Exists()); the app makes it, opens it and keeps it for
// the whole run. Open() starts the device through SDL_mixer (44100 Hz, 16-bit stereo, a small
// buffer) and hands every buffer the device asks for to the game's own Mixer (mixer.h), which sums
// the playing sounds in float and limits the sum; SDL_mixer's own channels stay unused. With no
// usable device Open() logs why (one line) and returns false, and the game carries on silent:
// every play request is still counted.
//
// Finding the device can take a while (on a machine without one, SDL's probe waits about 0.1 s),
// so the game opens it with OpenInBackground(): SDL's audio subsystem and SDL_mixer are started on
// a thread of their own (the caller sees to it that no other part of SDL is started meanwhile),
// and the first frame does not wait. The main thread takes the outcome over at the next Poll() (once a frame), and so
// sees the device open or failed only from one frame to the next. Until then a one-shot is
// skipped (counted as unplayable: a sound of the first moments may be missed), a loop is kept and
// starts when the device opens (its handle works from the start; changes made meanwhile apply),
// and Preload() waits for the opening to end, since a clip is made at the device's rate. Close()
// and the destructor wait for the opening thread too.
//
// Clips are sound files of synthesis parameters (see synth.h) named by resource path. Each is
// synthesised the first time it is played (or preloaded), as mono float samples at the device's
// rate, and kept for as long as the device stays open. A clip whose file is missing or broken
// throws DataError naming the file and the field: a broken sound stops the game as a broken level
// does.
//
// A sound takes a free voice (AudioSettings::mixChannels of them) and never cuts off one still
// playing; when every voice is busy the new sound is dropped. Its volume is
// clamp(volumeScale, 0, kMaxVolumeScale) × headroom: above 1 is louder than the clip's own level
// (a hard hit), and the limiter on the master bus keeps any pile-up from clipping while a single
// sound passes at its level. Its pitch is a ratio, clamped to kMinPitch..kMaxPitch; the clip
// plays faster or slower by it. AudioListener::volume scales the whole mix live, so switching sound
// off silences what is playing at once. A one-shot asked for at volume 0 (its own or the
// listener's) takes no voice at all, though the request still counts.
//
// A loop (PlayLoop) plays its clip over and over until stopped; its volume, pitch and position can
// change while it plays, and every change glides in over a few milliseconds. It starts even at
// volume 0, so that it can be brought up later and come back when sound is switched on again.
//
// Main thread only (the device's thread only ever talks to the Mixer; the opening thread only
// to SDL, SDL_mixer and the members it fills before the main thread takes them over).
#pragma once

#include "engine/audio/sound_handle.h"
#include "engine/data/codecs.h"

#include <glm/vec3.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

class Mixer;

inline constexpr float kMaxVolumeScale = 2.0f;
inline constexpr float kMinPitch = 0.5f;
inline constexpr float kMaxPitch = 2.0f;

struct AudioSettings {
  int sampleRate = 44100;
  int bufferFrames = 512;  // per device callback: about 12 ms at 44100 Hz
  int mixChannels = 32;    // voices: sounds that can play at once
  // Every sound is scaled by this on top of its own volume, so that a clip at its file's peak
  // (-3 dBFS) played at volume 1 sits well below full scale and one at kMaxVolumeScale just under
  // it; 0.5 is -6 dB. The limiter handles what several at once add up to.
  float headroom = 0.5f;
  // PlayAt leans a sound towards the side it comes from: fully (by maxPan) at panWidth world units
  // left or right of listenerX. panWidth 0 plays every world sound centred.
  float panWidth = 6.0f;
  float maxPan = 0.3f;  // 0..1; 1 would be hard left or right
  float listenerX = 0.0f;
};

class AudioSystem {
 public:
  struct Counts {
    int requested = 0;   // PlayOneShot, PlayAt and PlayLoop calls for a clip
    int started = 0;     // that took a voice
    int silent = 0;      // one-shots skipped because their volume was 0
    int dropped = 0;     // skipped because every voice was busy
    int unplayable = 0;  // skipped because the device is closed or still opening, or the clip is broken
  };

  explicit AudioSystem(AudioSettings settings = {});
  ~AudioSystem();  // closes the device
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& Get();
  static bool Exists();

  // Opens the device and waits for it; false, logged, when there is none (or it is already open:
  // true). While a background opening runs, waits for that one.
  bool Open();
  // Starts opening the device on a thread of its own and returns at once (nothing when it is open
  // or opening already).
  void OpenInBackground();
  // Main thread, once a frame: takes over the device a background opening has opened (or failed
  // to), and starts the loops asked for meanwhile. Cheap when there is nothing to take over.
  void Poll();
  // Waits for a background opening to end and takes it over; true when the device is open.
  bool WaitUntilOpen();
  // Waits for a background opening, then closes the device; every sound and clip goes.
  void Close();
  bool isOpen() const { return open_; }
  // From OpenInBackground() until the Poll() (or wait) that takes the outcome over.
  bool isOpening() const { return opener_.joinable(); }
  // The device's actual rate and channel count while open (0 when closed).
  int deviceRate() const { return deviceRate_; }
  int deviceChannels() const { return deviceChannels_; }

  // Read when a sound starts or moves; changing them later does not reopen anything.
  AudioSettings& settings() { return settings_; }

  // Synthesises `clip` now, so that its first play does not wait for it. False when the device is
  // closed (the file is still read and checked). Waits for a background opening to end. Throws
  // DataError for a file that cannot be used.
  bool Preload(const AssetRef& clip);
  // The clip's length in seconds once it is loaded; 0 otherwise.
  double ClipSeconds(const AssetRef& clip) const;

  SoundHandle PlayOneShot(const AssetRef& clip, float volumeScale = 1.0f, float pitch = 1.0f);
  // A sound from a point of the world: leaning gently by x (see AudioSettings).
  SoundHandle PlayAt(const AssetRef& clip, const glm::vec3& position, float volumeScale = 1.0f, float pitch = 1.0f);
  // A looping sound, centred until SetPosition places it.
  SoundHandle PlayLoop(const AssetRef& clip, float volumeScale = 1.0f, float pitch = 1.0f);

  // Change a sound while it plays (a loop, usually); a stale handle is ignored.
  void SetVolume(SoundHandle sound, float volumeScale);
  void SetPitch(SoundHandle sound, float pitch);
  void SetPosition(SoundHandle sound, const glm::vec3& position);

  bool IsPlaying(SoundHandle sound) const;
  // Fades the sound out over a few milliseconds (no click).
  void Stop(SoundHandle sound);
  void StopAll();
  int playingCount() const;

  const Counts& counts() const { return counts_; }
  size_t loadedClipCount() const { return clips_.size(); }

 private:
  struct Clip {
    std::vector<float> samples;  // mono, at the device's rate; empty for a clip that could not be made
    double seconds = 0;
  };
  struct Request {
    float volumeScale, pitch, pan;
    bool loop;
  };

  // A loop asked for while the device is opening, under the handle it was given.
  struct PendingLoop {
    uint64_t id;
    AssetRef clip;
    Request request;
  };
  // The voice number of the handles of pending loops: beyond any real voice.
  static constexpr int kPendingVoice = 1 << 30;

  bool OpenDevice();  // on whichever thread opens; fills the device's members
  void TakeOverOpening();
  void StartPendingLoops();
  PendingLoop* FindPending(SoundHandle sound);
  const PendingLoop* FindPending(SoundHandle sound) const;
  SoundHandle Resolve(SoundHandle sound) const;  // a pending loop's handle as the voice it got
  Clip* Load(const AssetRef& clip);
  SoundHandle Start(const AssetRef& clip, const Request& request);
  SoundHandle StartNow(const AssetRef& clip, const Request& request);
  float PanOf(const glm::vec3& position) const;
  float GainOf(float volumeScale) const;
  static void FillDevice(void* self, unsigned char* stream, int bytes);

  AudioSettings settings_;
  bool open_ = false;
  std::thread opener_;                   // while a background opening is not yet taken over
  std::atomic<bool> openerDone_{false};  // set by the opener as its last act
  bool opened_ = false;                  // the opening's outcome; read once the opener is joined
  std::vector<PendingLoop> pendingLoops_;
  std::unordered_map<uint64_t, SoundHandle> startedLoops_;  // pending handle id → its voice
  uint64_t nextPendingId_ = 1;
  int deviceRate_ = 0;
  // The rate a clip is checked at when no device is open.
  static constexpr int kCheckRate = 22050;
  int deviceChannels_ = 0;
  std::unique_ptr<Mixer> mixer_;  // while open
  std::vector<float> scratch_;    // the device thread's stereo float buffer
  std::unordered_map<std::string, std::unique_ptr<Clip>> clips_;
  Counts counts_;
};

}  // namespace engine
