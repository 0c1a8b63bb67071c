// AudioSource: a sound placed on an object, played one at a time (a second Play while it plays
// restarts nothing). It is heard through the AudioSystem, from where its object stands; without
// one the source still keeps its playing state for its clip's length.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

namespace engine {

class AudioSource : public Component {
 public:
  AssetRef clip;
  float volume = 1.0f;
  float length = 0.5f;  // s; how long the clip plays

  void Play();
  bool isPlaying() const;

 private:
  double endsAt_ = -1.0;
};

void RegisterAudioTypes();

}  // namespace engine
