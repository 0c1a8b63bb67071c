// OnAreaPress: the camera button's press. Held while the level runs, the camera goes to the view
// from the front (and the button's hint stops for the rest of the level); let go, or pressed
// while the level is not running, it goes back to the view from above.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/button.h"

namespace pinflick {

class OnAreaPress : public engine::Component, public engine::PressReceiver {
 public:
  void OnPress(bool isDown) override;
};

void RegisterOnAreaPress();

}  // namespace pinflick
