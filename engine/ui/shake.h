// Shake: a short sideways shake of the widget on its object, the toolkit's way of saying no to a
// press (a locked item, too few coins). Each Play shakes from the start: `swings` swings to either
// side over `duration` seconds, `reach` canvas units at first and dying away, while the widget's
// colour is drawn toward `flash` (by its alpha at first, fading out). It moves only the drawn
// widget (Widget::nudge and Widget::flash), so presses still land where the widget rests, and it
// disables itself when done: a still widget costs nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

namespace engine {

class Shake : public Component {
 public:
  float duration = 0.3f;  // s
  float swings = 3.0f;
  float reach = 12.0f;  // canvas units
  Color flash{1, 1, 1, 0};
  bool ignoreTimeScale = false;

  void Play();

  void Update() override;
  void OnDisable() override;

 private:
  void Show(float t);
  float t_ = 0.0f;
};

}  // namespace engine
