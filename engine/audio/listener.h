// The global listener volume: 0 silences every sound the game plays, 1 is full volume.
#pragma once

namespace engine {

struct AudioListener {
  static float volume;
};

}  // namespace engine
