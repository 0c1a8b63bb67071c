// The first widgets of the UI toolkit: a text label, a sprite and a slider. Drawing, layout on the
// design canvas, buttons and tweens are added by the UI renderer; these hold the state that game
// code sets and that the renderer shows.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <string>

namespace engine {

class Label : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  int fontSize = 40;
};

class Sprite : public Component {
 public:
  std::string spriteName;
  Color color{1, 1, 1, 1};
};

class Slider : public Component {
 public:
  float value = 0;  // 0 to 1
};

// Registers the widget types with the component registry.
void RegisterWidgetTypes();

}  // namespace engine
