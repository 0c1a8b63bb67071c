// FlickControl: turns the player's pull-back drag into the launch of one ball, and hands the turn
// back once that ball is spent.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <functional>

namespace pinflick {

class BowlingBall;

class FlickControl : public engine::Component {
 public:
  static inline engine::Ref<FlickControl> mInstance;

  float comfortZone = 0.1f;
  glm::vec3 m_touchStart{0.0f};
  glm::vec3 m_touchEnd{0.0f};
  bool m_couldbeswipe = false;
  float vHangX = 0;
  float vHangZ = 0;
  glm::vec3 forcevex{0.0f};
  engine::Ref<BowlingBall> shootObjInstance;

  void Awake() override;

  // Ends the turn of the spent ball: removes the fallen pins and the ball, and 0.2 s later removes
  // fallen pins again and, unless the level is over, shows the placeholder ball and re-arms.
  void ShowFakeBall();
  BowlingBall* GetBowlingBall() const { return shootObjInstance.get(); }
  void DestoryShootObj();
  engine::Routine DelayActoin(float dtime, std::function<void()> callback);
};

void RegisterFlickControl();

}  // namespace pinflick
