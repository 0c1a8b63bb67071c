// SoundManager: the game's sound effects, each an array of clips (one chosen at random) or one
// clip, played as overlapping one-shots scaled by the listener volume, and the rolling ball's loop.
// Clips are content files of synthesis parameters; the audio device plays them once the audio
// system is running, and until then every request is still logged, so scripted runs show what
// would sound.
#pragma once

#include "engine/audio/sound_handle.h"
#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <string>
#include <glm/glm.hpp>

#include <optional>
#include <vector>

namespace pinflick {

class SoundManager : public engine::Component {
 public:
  static inline engine::Ref<SoundManager> Instance;

  std::vector<engine::AssetRef> bowingHits;
  std::vector<engine::AssetRef> bowlingHits;
  std::vector<engine::AssetRef> wallHits;
  std::vector<engine::AssetRef> fireBall;
  std::vector<engine::AssetRef> bowingHide;
  engine::AssetRef purchseOK;
  engine::AssetRef buttonClick;
  engine::AssetRef buttonWrong;
  engine::AssetRef levelWin;
  engine::AssetRef levelFail;
  engine::AssetRef doubleCoin;
  engine::AssetRef ballRoll;  // looped under a ball rolling on the ground

  void Awake() override;

  // With `at`, the sound leans towards the side of the screen it comes from. `volumeScale` runs
  // up to engine::kMaxVolumeScale (above 1: louder than the clip, a hard hit); `pitch` is a ratio.
  void PlayOneShotSound(const engine::AssetRef& clip, float volumeScale, std::optional<glm::vec3> at = std::nullopt,
                        float pitch = 1.0f);
  // One clip of `clips`, each equally likely, a little higher or lower and louder or softer each
  // time (drawn from the game's random source), so that ten pins going down do not sound as one
  // clip played ten times.
  void PlayRandom(const std::vector<engine::AssetRef>& clips, float volumeScale,
                  std::optional<glm::vec3> at = std::nullopt);

  // A looping sound, started silent and then steered while it plays. Without a sound device the
  // handle is empty, and steering or stopping an empty or stale handle does nothing. Static, so
  // that a loop can still be stopped while the scene is torn down.
  static engine::SoundHandle PlayLoop(const engine::AssetRef& clip);
  static void SteerLoop(engine::SoundHandle loop, float volumeScale, float pitch, const glm::vec3& at);
  static void StopLoop(engine::SoundHandle loop);

  // How many one-shots were asked for since start-up (for scripted checks).
  int playedCount() const { return played_; }

 private:
  int played_ = 0;
};

// A ball character model, with its bow.
class PlayerChar : public engine::Component {
 public:
  std::string id;
  int price = 500;
  bool isLock = false;
  engine::Ref<engine::GameObject> animator;  // the object whose Animator plays the model's animations

  void StartBow();
};

class Character : public engine::Component {
 public:
  std::string ID = "01";
};

void RegisterSoundManager();

}  // namespace pinflick
