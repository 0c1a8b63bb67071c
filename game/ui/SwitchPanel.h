// SwitchPanel: a full-screen fade between screens. Show plays its alpha tween from the start and
// takes the overlay away 1.2 s of game time later, however long the fade itself is authored.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/tween.h"

namespace pinflick {

class SwitchPanel : public engine::Component {
 public:
  static constexpr float kShownSeconds = 1.2f;

  engine::Ref<engine::TweenAlpha> tweenAlpha;

  void Show(bool direct);
  void Show() { Show(false); }  // for buttons and tween handlers, which take no arguments
  void Hide();
};

void RegisterSwitchPanel();

}  // namespace pinflick
