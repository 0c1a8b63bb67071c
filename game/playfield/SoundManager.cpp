#include "game/playfield/SoundManager.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_system.h"

namespace pinflick {

namespace {
constexpr float kPitchVariety = 0.08f;     // a random clip plays up to 8 % higher or lower
constexpr float kLoudnessVariety = 0.12f;  // and up to 12 % louder or softer
}  // namespace

void SoundManager::Awake() {
  Instance = this;
  // Every widget with a click sound also sounds the game's button click.
  if (engine::UiSystem::Exists()) {
    // The hook captures nothing and looks Instance up at each click, so it is not tied to one
    // particular manager.
    engine::UiSystem::Get().SetClickHook([] {
      if (Instance) Instance->PlayOneShotSound(Instance->buttonClick, 1.0f);
    });
  }
  // Made now, while the game scene comes up, so that no first play waits for its synthesis.
  if (engine::AudioSystem::Exists()) {
    for (const auto* list : {&bowingHits, &bowlingHits, &wallHits, &fireBall, &bowingHide}) {
      for (const auto& clip : *list) engine::AudioSystem::Get().Preload(clip);
    }
    for (const auto* clip : {&purchseOK, &buttonClick, &buttonWrong, &levelWin, &levelFail, &doubleCoin, &ballRoll}) {
      engine::AudioSystem::Get().Preload(*clip);
    }
  }
}

void SoundManager::PlayOneShotSound(const engine::AssetRef& clip, float volumeScale, std::optional<glm::vec3> at,
                                    float pitch) {
  if (clip.empty()) return;
  // Counted before the audio system is looked for, so that runs without one reach the same count;
  // an empty clip is not counted.
  ++played_;
  engine::log::Debug("sound {} at {:.2f}, pitch {:.2f} (listener {:.1f})", clip.path, volumeScale, pitch,
                     float(engine::AudioListener::volume));
  if (!engine::AudioSystem::Exists()) return;
  if (at) {
    engine::AudioSystem::Get().PlayAt(clip, *at, volumeScale, pitch);
  } else {
    engine::AudioSystem::Get().PlayOneShot(clip, volumeScale, pitch);
  }
}

void SoundManager::PlayRandom(const std::vector<engine::AssetRef>& clips, float volumeScale,
                              std::optional<glm::vec3> at) {
  if (clips.empty()) return;
  // Drawn whether or not a device plays them, so that a run with sound and one without draw alike.
  engine::Random& random = engine::Engine::random();
  const auto& clip = clips[random.Range(0, static_cast<int>(clips.size()))];
  const float pitch = 1.0f + random.Range(-kPitchVariety, kPitchVariety);
  const float loudness = 1.0f + random.Range(-kLoudnessVariety, kLoudnessVariety);
  PlayOneShotSound(clip, volumeScale * loudness, at, pitch);
}

engine::SoundHandle SoundManager::PlayLoop(const engine::AssetRef& clip) {
  // Without a device the audio system hands back an empty handle; while the device is still
  // opening, one that starts the loop when it opens.
  if (clip.empty() || !engine::AudioSystem::Exists()) return {};
  return engine::AudioSystem::Get().PlayLoop(clip, 0.0f);
}

void SoundManager::SteerLoop(engine::SoundHandle loop, float volumeScale, float pitch, const glm::vec3& at) {
  if (!loop || !engine::AudioSystem::Exists()) return;
  engine::AudioSystem& audio = engine::AudioSystem::Get();
  // Each call sets volume, pitch and position outright, not as a change from the last values.
  audio.SetVolume(loop, volumeScale);
  audio.SetPitch(loop, pitch);
  audio.SetPosition(loop, at);
}

void SoundManager::StopLoop(engine::SoundHandle loop) {
  if (loop && engine::AudioSystem::Exists()) engine::AudioSystem::Get().Stop(loop);
}

void PlayerChar::StartBow() {
  // The Animator is looked up on the object this field refers to, not on the component's own; if
  // either is missing, there is no bow.
  if (!animator) return;
  if (auto* a = animator->GetComponent<engine::Animator>()) a->SetTrigger("Bow");
}

void RegisterSoundManager() {
  engine::TypeRegistry::Get()
      .Register<PlayerChar>("PlayerChar")
      .Field("id", &PlayerChar::id)
      .Field("price", &PlayerChar::price)
      .Field("animator", &PlayerChar::animator);
  engine::TypeRegistry::Get().Register<Character>("Character").Field("ID", &Character::ID);
  engine::TypeRegistry::Get()
      .Register<SoundManager>("SoundManager")
      .Field("bowingHits", &SoundManager::bowingHits)
      .Field("bowlingHits", &SoundManager::bowlingHits)
      .Field("wallHits", &SoundManager::wallHits)
      .Field("fireBall", &SoundManager::fireBall)
      .Field("bowingHide", &SoundManager::bowingHide)
      .Field("purchseOK", &SoundManager::purchseOK)
      .Field("buttonClick", &SoundManager::buttonClick)
      .Field("buttonWrong", &SoundManager::buttonWrong)
      .Field("levelWin", &SoundManager::levelWin)
      .Field("levelFail", &SoundManager::levelFail)
      .Field("doubleCoin", &SoundManager::doubleCoin)
      .Field("ballRoll", &SoundManager::ballRoll);
}

}  // namespace pinflick
