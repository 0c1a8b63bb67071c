// RestRing: the look of a turn running out. Once the ball in play has all but stopped, a ring
// closes in round it over the wait for the rest check that will spend it, so that those still
// moments read as the turn ending rather than the game hanging. Only a look: it reads the ball and
// the camera and changes nothing of the turn, its timing or its physics.
//
// On a Widget over the whole screen (in the HUD); `ring` is a child widget, drawn as a ring, that
// it places over the ball and sizes as the wait goes.
#pragma once

#include "engine/core/component.h"

namespace pinflick {

class RestRing : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ring;
  engine::Ref<engine::GameObject> camera;  // the game camera
  float startSize = 3.2f;                  // across, in the ball's drawn widths, as the wait begins
  float endSize = 1.3f;                    // as the ball is spent
  float fadeIn = 0.25f;                    // s of game time

  void Update() override;
  void OnDisable() override;

 private:
  bool Place(float size);
  void Hide();

  bool waiting_ = false;
  float from_ = 0.0f;  // game time the wait began
};

void RegisterRestRing();

}  // namespace pinflick
