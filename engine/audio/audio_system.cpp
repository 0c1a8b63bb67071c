#include "engine/audio/audio_system.h"

#include "engine/audio/listener.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace engine {
namespace {

AudioSystem* g_audio = nullptr;

constexpr int kStopFadeMs = 8;

#if defined(__linux__) && !defined(__ANDROID__)
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines to the terminal for every device it fails to open (a machine with no
// sound card gets eight of them); the game says what it means in one line of its own instead.
void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // SDL will not reach ALSA either
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
  // Left open: the handler must outlive SDL's own use of the library.
}
#else
void QuietAlsa() {}
#endif

}  // namespace

AudioSystem::AudioSystem(AudioSettings settings) : settings_(settings) {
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
  if (open_) return true;
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    log::Warn("audio: no sound ({}); the game plays silent", SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(settings_.sampleRate, AUDIO_S16SYS, 2, settings_.bufferFrames) < 0) {
    log::Warn("audio: no sound device ({}); the game plays silent", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1 || rate < 8000) {
    log::Warn("audio: the sound device took an unusable format; the game plays silent");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const int mixing = Mix_AllocateChannels(std::max(1, settings_.mixChannels));
  serials_.assign(static_cast<size_t>(mixing), 0);
  deviceRate_ = rate;
  deviceChannels_ = channels;
  open_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  log::Info("audio: {} Hz, {} output channels, {} mixing channels, driver {}", rate, channels, mixing,
            driver ? driver : "?");
  return true;
}

void AudioSystem::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  FreeClips();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  deviceRate_ = 0;
  deviceChannels_ = 0;
  serials_.clear();
}

void AudioSystem::FreeClips() {
  for (auto& [path, clip] : clips_) {
    if (clip->chunk) Mix_FreeChunk(clip->chunk);  // the samples stay ours: QuickLoad does not copy
  }
  clips_.clear();
}

AudioSystem::Clip* AudioSystem::Load(const AssetRef& ref) {
  if (auto it = clips_.find(ref.path); it != clips_.end()) return it->second.get();
  if (!Resources::Exists()) {
    log::Error("audio: sound '{}' asked for before the content folder is set up", ref.path);
    return nullptr;
  }
  auto clip = std::make_unique<Clip>();
  try {
    Resources& res = Resources::Get();
    const auto file = res.AssetFile(ref.path);
    const std::string shown = res.ShownName(file);
    const std::vector<int16_t> mono = Synthesize(Resources::ReadJson(file, shown), deviceRate_, shown);
    clip->frames.resize(mono.size() * static_cast<size_t>(deviceChannels_));
    for (size_t i = 0; i < mono.size(); ++i) {
      std::fill_n(clip->frames.begin() + static_cast<std::ptrdiff_t>(i * deviceChannels_), deviceChannels_, mono[i]);
    }
    clip->seconds = double(mono.size()) / deviceRate_;
    clip->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->frames.data()),
                                    static_cast<Uint32>(clip->frames.size() * sizeof(int16_t)));
    if (!clip->chunk) log::Error("audio: sound '{}' could not be handed to the mixer: {}", ref.path, Mix_GetError());
  } catch (const std::exception& e) {
    log::Error("audio: sound '{}' stays silent: {}", ref.path, e.what());
    clip->frames.clear();
    clip->chunk = nullptr;
  }
  return clips_.emplace(ref.path, std::move(clip)).first->second.get();
}

bool AudioSystem::Preload(const AssetRef& clip) {
  if (!open_ || clip.empty()) return false;
  const Clip* c = Load(clip);
  return c && c->chunk;
}

double AudioSystem::ClipSeconds(const AssetRef& clip) const {
  auto it = clips_.find(clip.path);
  return it == clips_.end() ? 0.0 : it->second->seconds;
}

SoundHandle AudioSystem::PlayOneShot(const AssetRef& clip, float volumeScale) { return Start(clip, volumeScale, 0.0f); }

SoundHandle AudioSystem::PlayAt(const AssetRef& clip, const glm::vec3& position, float volumeScale) {
  float pan = 0.0f;
  if (settings_.panWidth > 0) {
    pan = std::clamp((position.x - settings_.listenerX) / settings_.panWidth, -1.0f, 1.0f) *
          std::clamp(settings_.maxPan, 0.0f, 1.0f);
  }
  return Start(clip, volumeScale, pan);
}

SoundHandle AudioSystem::Start(const AssetRef& ref, float volumeScale, float pan) {
  if (ref.empty()) return {};
  ++counts_.requested;
  if (!open_) {
    ++counts_.unplayable;
    return {};
  }
  const float volume = std::clamp(volumeScale, 0.0f, 1.0f) * std::clamp(AudioListener::volume, 0.0f, 1.0f);
  if (!(volume > 0.0f)) {  // also NaN
    ++counts_.silent;
    return {};
  }
  Clip* clip = Load(ref);
  if (!clip || !clip->chunk) {
    ++counts_.unplayable;
    return {};
  }
  // A free channel of our own choosing, so that its volume and pan are set before it starts:
  // the mixer thread only ever frees channels, so it stays free until we play on it.
  const int channel = Mix_GroupAvailable(-1);
  if (channel < 0 || channel >= static_cast<int>(serials_.size())) {
    ++counts_.dropped;
    log::Debug("audio: every channel busy, '{}' dropped", ref.path);
    return {};
  }
  Mix_UnregisterAllEffects(channel);
  if (pan != 0.0f && deviceChannels_ >= 2) {
    const auto left = static_cast<Uint8>(std::lround(255.0f * (1.0f - std::max(0.0f, pan))));
    const auto right = static_cast<Uint8>(std::lround(255.0f * (1.0f - std::max(0.0f, -pan))));
    Mix_SetPanning(channel, left, right);
  }
  const float mixed = volume * std::clamp(settings_.headroom, 0.0f, 1.0f) * MIX_MAX_VOLUME;
  Mix_Volume(channel, std::max(1, static_cast<int>(std::lround(mixed))));
  if (Mix_PlayChannel(channel, clip->chunk, 0) < 0) {
    ++counts_.dropped;
    log::Debug("audio: '{}' did not start: {}", ref.path, Mix_GetError());
    return {};
  }
  ++counts_.started;
  serials_[static_cast<size_t>(channel)] = nextSerial_;
  return {channel, nextSerial_++};
}

bool AudioSystem::IsPlaying(SoundHandle sound) const {
  if (!open_ || sound.channel < 0 || sound.channel >= static_cast<int>(serials_.size())) return false;
  return serials_[static_cast<size_t>(sound.channel)] == sound.serial && Mix_Playing(sound.channel) != 0;
}

void AudioSystem::Stop(SoundHandle sound) {
  if (IsPlaying(sound)) Mix_FadeOutChannel(sound.channel, kStopFadeMs);
}

void AudioSystem::StopAll() {
  if (open_) Mix_FadeOutChannel(-1, kStopFadeMs);
}

int AudioSystem::playingCount() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace engine
