/*
 * Plays a source's clip and judges whether it is still sounding from the real-time clock and
 * `length` alone, so the answer is the same with no AudioSystem.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"

namespace engine {

void AudioSource::Play() {
  // A call while playing is dropped, neither restarted nor queued: with `length` 0.5, a Play at
  // 10.0 s blocks others until 10.5; `length` 0 blocks none.
  if (clip.empty() || isPlaying()) return;
  endsAt_ = Engine::time().realtimeSinceStartup + length;
  log::Debug("sound {} from '{}' at {:.2f} (listener {:.1f})", clip.path, gameObject().name(), volume,
             float(AudioListener::volume));
  if (AudioSystem::Exists()) AudioSystem::Get().PlayAt(clip, transform().position(), volume);
}

bool AudioSource::isPlaying() const { return endsAt_ > Engine::time().realtimeSinceStartup; }

// `endsAt_` is run-time state and stays unregistered.
void RegisterAudioTypes() {
  TypeRegistry::Get()
      .Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("length", &AudioSource::length);
}

}  // namespace engine
