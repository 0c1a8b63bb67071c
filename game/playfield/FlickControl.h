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
  bool m_pressed = false;  // the pointer went down on the play field and is not up yet
  // A pull let go while the level was starting, launched as the gate opens.
  bool m_heldShot = false;
  // Releases that launched nothing while a ball waited on the launch spot, counted for the hints
  // (which say what to do instead); `m_lastMissUpward`: the last one ended above its start.
  int m_missedPulls = 0;
  bool m_lastMissUpward = false;
  float vHangX = 0;
  float vHangZ = 0;
  glm::vec3 forcevex{0.0f};
  engine::Ref<BowlingBall> shootObjInstance;

  void Awake() override;
  void Update() override;

  // Ends the turn of the spent ball: removes the fallen pins and the ball, and 0.2 s later removes
  // fallen pins again and, unless the level is over, shows the placeholder ball and re-arms.
  void ShowFakeBall();
  BowlingBall* GetBowlingBall() const { return shootObjInstance.get(); }
  void DestoryShootObj();
  engine::Routine DelayActoin(float dtime, std::function<void()> callback);

  void HandleNonMobileInput();
  // Whether the pointer is watched now: while the level runs, and while it is starting (the ball is
  // on the launch spot, the gate opens in a moment).
  bool Watching() const;
  // Whether a drag from `start` to `end` (screen pixels) is long enough to launch when let go: more
  // than `comfortZone` of the screen's height.
  bool Launches(const glm::vec3& start, const glm::vec3& end) const;
  void HandleSwipe();
  void Shoot(const glm::vec3& vstart, const glm::vec3& vend);
};

// The pull of a drag from `start` to `end` (screen pixels): (x, z) = the sideways and backward pull
// clamped to half the screen width and a quarter of its height. The launch direction is
// (x / width, 0, z / height); the aim line lays its dots along the same vector.
struct Pull {
  float vHangX = 0;
  float vHangZ = 0;
  glm::vec3 direction{0.0f};
};
Pull PullOf(const glm::vec3& start, const glm::vec3& end);

void RegisterFlickControl();

}  // namespace pinflick
