#include "game/playfield/SoundManager.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_system.h"

namespace pinflick {

void SoundManager::Awake() {
  Instance = this;
  // Every widget with a click sound also sounds the game's button click.
  if (engine::UiSystem::Exists()) {
    engine::UiSystem::Get().SetClickHook([] {
      if (Instance) Instance->PlayOneShotSound(Instance->buttonClick, 1.0f);
    });
  }
  // Made now, while the game scene comes up, so that no first play waits for its synthesis.
  if (engine::AudioSystem::Exists()) {
    for (const auto* list : {&bowingHits, &bowlingHits, &wallHits, &fireBall, &bowingHide}) {
      for (const auto& clip : *list) engine::AudioSystem::Get().Preload(clip);
    }
    for (const auto* clip : {&purchseOK, &buttonClick, &buttonWrong, &levelWin, &levelFail, &doubleCoin}) {
      engine::AudioSystem::Get().Preload(*clip);
    }
  }
}

void SoundManager::PlayOneShotSound(const engine::AssetRef& clip, float volumeScale, std::optional<glm::vec3> at) {
  if (clip.empty()) return;
  ++played_;
  engine::log::Debug("sound {} at {:.2f} (listener {:.1f})", clip.path, volumeScale, engine::AudioListener::volume);
  if (!engine::AudioSystem::Exists()) return;
  if (at) {
    engine::AudioSystem::Get().PlayAt(clip, *at, volumeScale);
  } else {
    engine::AudioSystem::Get().PlayOneShot(clip, volumeScale);
  }
}

void SoundManager::PlayRandom(const std::vector<engine::AssetRef>& clips, float volumeScale, std::optional<glm::vec3> at) {
  if (clips.empty()) return;
  PlayOneShotSound(clips[engine::Engine::random().Range(0, static_cast<int>(clips.size()))], volumeScale, at);
}

void PlayerChar::StartBow() {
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
      .Field("doubleCoin", &SoundManager::doubleCoin);
}

}  // namespace pinflick
