// A toast: a small card at the top of the screen with a title and a line of text, drawn over
// everything else, that lets presses through and fades away on its own in real time (so it goes
// even while the game is paused). Main thread only.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace engine {

class GameObject;
class Scene;

// Fades the canvas on its object after `holdSeconds`, over `fadeSeconds`, then destroys the object.
class ToastFade : public Component {
 public:
  float holdSeconds = 3.0f;
  float fadeSeconds = 0.5f;

  void Update() override;

 private:
  float elapsed_ = 0.0f;
};

// Builds a toast as a new top-level object of `scene` (last, so it draws on top).
GameObject* ShowToast(Scene& scene, const std::string& title, const std::string& text, float holdSeconds,
                      float fadeSeconds);

}  // namespace engine
