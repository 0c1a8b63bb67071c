#include "engine/audio/audio_system.h"

#include "engine/audio/listener.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/core/platform.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#define Mix_GetError SDL_GetError
#else
#include <SDL_mixer.h>
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace engine {
namespace {

AudioSystem* g_audio = nullptr;

// The device thread's float buffer, in frames; a longer device buffer is mixed in pieces.
constexpr size_t kScratchFrames = 1024;

int16_t ToS16(float x) {
  if (!(x == x)) return 0;  // NaN: never let one reach the speaker
  return static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines to the terminal for every device it fails to open (a machine with no
// sound card gets eight of them); the game says what it means in one line of its own instead.
void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // Looked up at run time, so the program itself needs no link to ALSA and still starts where the
  // library is absent.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // SDL will not reach ALSA either
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
  // Left open: the handler must outlive SDL's own use of the library.
}
#else
void QuietAlsa() {}
#endif

// The few calls the game makes of SDL_mixer, which only opens the device. Where libraries load at
// run time, SDL_mixer is loaded the first time a device is opened (on the opening thread) instead
// of at the program's start: with everything it links (decoders and synthesisers the game never
// uses, some sixty libraries) it was loaded before the window could open.
struct MixCalls {
  int (*openAudio)(int, Uint16, int, int) = nullptr;
  int (*querySpec)(int*, Uint16*, int*) = nullptr;
  void (*closeAudio)() = nullptr;
  int (*allocateChannels)(int) = nullptr;
  void (*setPostMix)(void (*)(void*, Uint8*, int), void*) = nullptr;
  std::string missing;  // why the calls are not there; empty when they all are
};

#if defined(__EMSCRIPTEN__)
// A page has no SDL_mixer: the same few calls open SDL's own audio device, whose buffers start as
// silence and go through the post-mix as SDL_mixer's do. The browser lets it sound once the
// player first touches the page.
struct WebDevice {
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec obtained{};
  void (*postMix)(void*, Uint8*, int) = nullptr;
  void* postMixData = nullptr;
} g_webDevice;

void FeedWebDevice(void*, Uint8* stream, int bytes) {
  SDL_memset(stream, 0, static_cast<size_t>(bytes));
  if (g_webDevice.postMix) g_webDevice.postMix(g_webDevice.postMixData, stream, bytes);
}

int OpenWebDevice(int rate, Uint16 format, int channels, int frames) {
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = format;
  want.channels = static_cast<Uint8>(channels);
  want.samples = static_cast<Uint16>(frames);
  want.callback = &FeedWebDevice;
  g_webDevice.id = SDL_OpenAudioDevice(nullptr, 0, &want, &g_webDevice.obtained, 0);
  if (g_webDevice.id == 0) return -1;
  SDL_PauseAudioDevice(g_webDevice.id, 0);
  return 0;
}

int QueryWebDevice(int* rate, Uint16* format, int* channels) {
  if (g_webDevice.id == 0) return 0;
  *rate = g_webDevice.obtained.freq;
  *format = g_webDevice.obtained.format;
  *channels = g_webDevice.obtained.channels;
  return 1;
}

void CloseWebDevice() {
  if (g_webDevice.id != 0) SDL_CloseAudioDevice(g_webDevice.id);
  g_webDevice = {};
}

int AllocateNoChannels(int) { return 0; }

void SetWebPostMix(void (*postMix)(void*, Uint8*, int), void* data) {
  if (g_webDevice.id != 0) SDL_LockAudioDevice(g_webDevice.id);
  g_webDevice.postMix = postMix;
  g_webDevice.postMixData = data;
  if (g_webDevice.id != 0) SDL_UnlockAudioDevice(g_webDevice.id);
}

MixCalls LoadMixCalls() {
  return {&OpenWebDevice, &QueryWebDevice, &CloseWebDevice, &AllocateNoChannels, &SetWebPostMix, {}};
}
#elif defined(__unix__)
MixCalls LoadMixCalls() {
  MixCalls calls;
  void* library = nullptr;
  for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}) {
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
  }
  if (!library) {
    const char* why = dlerror();
    calls.missing = why ? why : "SDL_mixer cannot be loaded";
    return calls;
  }
  // Kept loaded for the whole run: the device thread calls into it.
  auto find = [&](auto& slot, const char* symbol) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)> >(dlsym(library, symbol));
    if (!slot && calls.missing.empty()) calls.missing = std::string("SDL_mixer has no ") + symbol;
  };
  find(calls.openAudio, "Mix_OpenAudio");
  find(calls.querySpec, "Mix_QuerySpec");
  find(calls.closeAudio, "Mix_CloseAudio");
  find(calls.allocateChannels, "Mix_AllocateChannels");
  find(calls.setPostMix, "Mix_SetPostMix");
  return calls;
}
#else
MixCalls LoadMixCalls() {
  return {&Mix_OpenAudio, &Mix_QuerySpec, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_SetPostMix, {}};
}
#endif

// Loaded once, by whichever thread opens a device first.
const MixCalls& Mix() {
  static const MixCalls calls = LoadMixCalls();
  return calls;
}

}  // namespace

AudioSystem::AudioSystem(AudioSettings settings) : settings_(settings) {
  // Throws before g_audio is touched, so the instance already running stays the registered one.
  if (g_audio) throw std::logic_error("only one AudioSystem may exist at a time");
  g_audio = this;
}

AudioSystem::~AudioSystem() {
  Close();
  if (g_audio == this) g_audio = nullptr;
}

AudioSystem& AudioSystem::Get() {
  if (!g_audio) throw std::logic_error("no AudioSystem is running");
  return *g_audio;
}

bool AudioSystem::Exists() { return g_audio != nullptr; }

bool AudioSystem::Open() {
  if (isOpening()) return WaitUntilOpen();
  if (open_) return true;
  opened_ = OpenDevice();
  TakeOverOpening();
  return open_;
}

void AudioSystem::OpenInBackground() {
  if (open_ || isOpening()) return;
  if constexpr (!platform::kThreads) {
    Open();
    return;
  }
  openerDone_.store(false);
  opener_ = std::thread([this] {
    opened_ = OpenDevice();
    // SDL keeps this thread's error text in storage of its own, freed only for threads SDL made.
    SDL_TLSCleanup();
    openerDone_.store(true, std::memory_order_release);
  });
}

void AudioSystem::Poll() {
  if (isOpening() && openerDone_.load(std::memory_order_acquire)) WaitUntilOpen();
}

bool AudioSystem::WaitUntilOpen() {
  if (isOpening()) {
    opener_.join();
    TakeOverOpening();
  }
  return open_;
}

// Runs on the opening thread or the main thread; touches nothing the main thread reads before it
// takes the outcome over, except through SDL_mixer's own device lock.
bool AudioSystem::OpenDevice() {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    log::Warn("audio: no sound ({}); the game plays silent", SDL_GetError());
    return false;
  }
  const MixCalls& mix = Mix();
  if (!mix.missing.empty()) {
    log::Warn("audio: {}; the game plays silent", mix.missing);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  if (mix.openAudio(settings_.sampleRate, AUDIO_S16SYS, 2, settings_.bufferFrames) < 0) {
    log::Warn("audio: no sound device ({}); the game plays silent", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (mix.querySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1 || rate < 8000) {
    log::Warn("audio: the sound device took an unusable format; the game plays silent");
    mix.closeAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mix.allocateChannels(0);  // SDL_mixer only opens the device; the mixing is ours
  MixerSettings mixing;
  mixing.sampleRate = rate;
  mixing.voices = std::max(1, settings_.mixChannels);
  mixer_ = std::make_unique<Mixer>(mixing);
  mixer_->SetMasterGain(AudioListener::volume);
  scratch_.assign(2 * kScratchFrames, 0.0f);
  deviceRate_ = rate;
  deviceChannels_ = channels;
  mix.setPostMix(&AudioSystem::FillDevice, this);
  const char* driver = SDL_GetCurrentAudioDriver();
  log::Info("audio: {} Hz, {} output channels, {} voices, driver {}", rate, channels, mixer_->voiceCount(),
            driver ? driver : "?");
  return true;
}

void AudioSystem::TakeOverOpening() {
  open_ = opened_;
  if (open_) {
    StartPendingLoops();
  } else {
    counts_.unplayable += static_cast<int>(pendingLoops_.size());
  }
  pendingLoops_.clear();
}

void AudioSystem::StartPendingLoops() {
  for (const PendingLoop& loop : pendingLoops_) {
    if (const SoundHandle sound = StartNow(loop.clip, loop.request)) startedLoops_[loop.id] = sound;
  }
}

void AudioSystem::Close() {
  pendingLoops_.clear();  // nothing is started only to be closed
  WaitUntilOpen();
  startedLoops_.clear();
  if (!open_) return;
  Mix().setPostMix(nullptr, nullptr);  // takes the device's lock: no buffer is being mixed after it
  Mix().closeAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  mixer_.reset();
  clips_.clear();
  deviceRate_ = 0;
  deviceChannels_ = 0;
}

// The device thread, once per buffer: SDL_mixer has filled `stream` with silence (it plays nothing
// of its own); the Mixer's limited float mix replaces it.
void AudioSystem::FillDevice(void* self, unsigned char* stream, int bytes) {
  auto& audio = *static_cast<AudioSystem*>(self);
  const int channels = audio.deviceChannels_;
  // A frame is one sample for each channel: 4096 bytes in stereo are 4096 / (2 * 2) = 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(int16_t) * static_cast<size_t>(channels));
  auto* out = reinterpret_cast<int16_t*>(stream);
  audio.mixer_->SetMasterGain(AudioListener::volume);
  float* mix = audio.scratch_.data();
  for (int done = 0; done < frames;) {
    // A buffer of 2500 frames is mixed as 1024, 1024 and 452.
    const int n = std::min(static_cast<int>(kScratchFrames), frames - done);
    audio.mixer_->Mix(mix, n);
    for (int f = 0; f < n; ++f, out += channels) {
      if (channels == 1) {
        // Halved, so that two sides at full scale add up to 1.0 and not 2.0.
        out[0] = ToS16(0.5f * (mix[2 * f] + mix[2 * f + 1]));
        continue;
      }
      out[0] = ToS16(mix[2 * f]);
      out[1] = ToS16(mix[2 * f + 1]);
      // Channels beyond the front pair get silence; in stereo the range is empty.
      std::fill(out + 2, out + channels, int16_t{0});
    }
    done += n;
  }
}

AudioSystem::Clip* AudioSystem::Load(const AssetRef& ref) {
  if (auto it = clips_.find(ref.path); it != clips_.end()) return it->second.get();
  if (!Resources::Exists()) {
    log::Error("audio: sound '{}' asked for before the content folder is set up", ref.path);
    return nullptr;
  }
  // A broken sound file stops the game (DataError naming it and its field), as a broken level does.
  auto clip = std::make_unique<Clip>();
  Resources& res = Resources::Get();
  const auto file = res.AssetFile(ref.path);
  const std::string shown = res.ShownName(file);
  const std::vector<int16_t> mono = Synthesize(Resources::ReadJson(file, shown), deviceRate_, shown);
  clip->samples.resize(mono.size());
  std::transform(mono.begin(), mono.end(), clip->samples.begin(), [](int16_t s) { return float(s) / 32767.0f; });
  clip->seconds = double(mono.size()) / deviceRate_;
  return clips_.emplace(ref.path, std::move(clip)).first->second.get();
}

bool AudioSystem::Preload(const AssetRef& clip) {
  if (clip.empty()) return false;
  if (!WaitUntilOpen()) {
    // Read all the same, so that a broken file is found however the game runs.
    if (Resources::Exists()) {
      Resources& res = Resources::Get();
      const auto file = res.AssetFile(clip.path);
      const std::string shown = res.ShownName(file);
      Synthesize(Resources::ReadJson(file, shown), kCheckRate, shown);
    }
    return false;
  }
  const Clip* c = Load(clip);
  return c && !c->samples.empty();
}

// Does not load: a clip not yet played or preloaded gives 0.
double AudioSystem::ClipSeconds(const AssetRef& clip) const {
  auto it = clips_.find(clip.path);
  return it == clips_.end() ? 0.0 : it->second->seconds;
}

// With the listener at 0, a width of 4 and a maxPan of 0.5, a sound at x = 2 pans 0.25, and one at
// x = 10 stays at 0.5. A width of zero or less turns panning off, which also avoids the division
// by zero.
float AudioSystem::PanOf(const glm::vec3& position) const {
  if (!(settings_.panWidth > 0)) return 0.0f;
  return std::clamp((position.x - settings_.listenerX) / settings_.panWidth, -1.0f, 1.0f) *
         std::clamp(settings_.maxPan, 0.0f, 1.0f);
}

// Leaves the listener's volume out, since the mixer applies that as its master gain; counting it
// here would apply it twice.
float AudioSystem::GainOf(float volumeScale) const {
  return std::clamp(volumeScale, 0.0f, kMaxVolumeScale) * std::clamp(settings_.headroom, 0.0f, 1.0f);
}

SoundHandle AudioSystem::PlayOneShot(const AssetRef& clip, float volumeScale, float pitch) {
  return Start(clip, {volumeScale, pitch, 0.0f, false});
}

SoundHandle AudioSystem::PlayAt(const AssetRef& clip, const glm::vec3& position, float volumeScale, float pitch) {
  return Start(clip, {volumeScale, pitch, PanOf(position), false});
}

SoundHandle AudioSystem::PlayLoop(const AssetRef& clip, float volumeScale, float pitch) {
  return Start(clip, {volumeScale, pitch, 0.0f, true});
}

SoundHandle AudioSystem::Start(const AssetRef& ref, const Request& request) {
  if (ref.empty()) return {};
  ++counts_.requested;
  if (isOpening() && request.loop) {
    pendingLoops_.push_back({nextPendingId_, ref, request});
    return {kPendingVoice, nextPendingId_++};
  }
  if (!open_) {
    ++counts_.unplayable;
    return {};
  }
  return StartNow(ref, request);
}

SoundHandle AudioSystem::StartNow(const AssetRef& ref, const Request& request) {
  const float heard =
      std::clamp(request.volumeScale, 0.0f, kMaxVolumeScale) * std::clamp(float(AudioListener::volume), 0.0f, 1.0f);
  if (!request.loop && !(heard > 0.0f)) {  // also NaN
    ++counts_.silent;
    return {};
  }
  Clip* clip = Load(ref);
  if (!clip || clip->samples.empty()) {
    ++counts_.unplayable;
    return {};
  }
  // The device thread reads the listener too, but maybe not yet since it changed: a sound that
  // starts over silence must not start at the old volume.
  mixer_->SetMasterGain(AudioListener::volume);
  VoiceStart start;
  start.clip = {clip->samples.data(), clip->samples.size()};
  start.gain = GainOf(request.volumeScale);
  start.pan = request.pan;
  start.rate = std::clamp(request.pitch, kMinPitch, kMaxPitch);
  start.loop = request.loop;
  const SoundHandle sound = mixer_->Start(start);
  if (!sound) {
    ++counts_.dropped;
    log::Debug("audio: every voice busy, '{}' dropped", ref.path);
    return {};
  }
  ++counts_.started;
  return sound;
}

AudioSystem::PendingLoop* AudioSystem::FindPending(SoundHandle sound) {
  if (sound.voice != kPendingVoice) return nullptr;
  auto it = std::find_if(pendingLoops_.begin(), pendingLoops_.end(),
                         [&](const PendingLoop& p) { return p.id == sound.serial; });
  return it == pendingLoops_.end() ? nullptr : &*it;
}

const AudioSystem::PendingLoop* AudioSystem::FindPending(SoundHandle sound) const {
  return const_cast<AudioSystem*>(this)->FindPending(sound);
}

SoundHandle AudioSystem::Resolve(SoundHandle sound) const {
  if (sound.voice != kPendingVoice) return sound;
  auto it = startedLoops_.find(sound.serial);
  return it == startedLoops_.end() ? SoundHandle{} : it->second;
}

void AudioSystem::SetVolume(SoundHandle sound, float volumeScale) {
  if (PendingLoop* p = FindPending(sound)) p->request.volumeScale = volumeScale;
  if (open_) mixer_->SetGain(Resolve(sound), GainOf(volumeScale));
}

void AudioSystem::SetPitch(SoundHandle sound, float pitch) {
  if (PendingLoop* p = FindPending(sound)) p->request.pitch = pitch;
  if (open_) mixer_->SetRate(Resolve(sound), std::clamp(pitch, kMinPitch, kMaxPitch));
}

void AudioSystem::SetPosition(SoundHandle sound, const glm::vec3& position) {
  if (PendingLoop* p = FindPending(sound)) p->request.pan = PanOf(position);
  if (open_) mixer_->SetPan(Resolve(sound), PanOf(position));
}

bool AudioSystem::IsPlaying(SoundHandle sound) const {
  if (FindPending(sound)) return true;  // it plays once the device opens
  return open_ && mixer_->IsPlaying(Resolve(sound));
}

void AudioSystem::Stop(SoundHandle sound) {
  if (sound.voice == kPendingVoice) {
    std::erase_if(pendingLoops_, [&](const PendingLoop& p) { return p.id == sound.serial; });
    if (open_) mixer_->Stop(Resolve(sound));
    startedLoops_.erase(sound.serial);
    return;
  }
  if (open_) mixer_->Stop(sound);
}

void AudioSystem::StopAll() {
  pendingLoops_.clear();
  startedLoops_.clear();
  if (open_) mixer_->StopAll();
}

int AudioSystem::playingCount() const { return open_ ? mixer_->playingCount() : 0; }

}  // namespace engine
