// TheLuckyRoller: the prize wheel. A spin draws one of eight segments at random with fixed
// weights before it begins, speeds up by 1 degree a frame to full speed, holds it for keepTime
// seconds of game time and until the drawn segment is at most a quarter turn ahead, then slows
// by 3 % a frame (down to minSpeed) and stops within 2 degrees past the segment's stop direction.
// Then it tells its listeners the segment and whether a rewarded video paid for the spin.
//
// The steps are degrees per frame, not per second: a faster display turns the wheel faster.
// The wheel turns about its node's own z axis; angles are measured in the plane it turns in.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace pinflick {

// The listeners of a finished spin, each added under a key that removes it again.
class RollerResult {
 public:
  using Listener = std::function<void(int randIndex, bool isByAds)>;
  void Add(const void* key, Listener listener) { listeners_.emplace_back(key, std::move(listener)); }
  void Remove(const void* key);
  void Invoke(int randIndex, bool isByAds) const;
  size_t size() const { return listeners_.size(); }

 private:
  std::vector<std::pair<const void*, Listener>> listeners_;
};

class TheLuckyRoller : public engine::Component {
 public:
  static constexpr int kSegments = 8;

  RollerResult resultCallback;
  glm::vec3 targetDir{0.0f, 1.0f, 0.0f};  // world direction at which the drawn segment stops
  bool isMoving = false;
  float speed = 0.0f;  // degrees per frame
  float maxSpeed = 10.0f;
  float minSpeed = 0.8f;
  float rotateTimer = 2.0f;  // s of game time left at full speed; may go negative
  int moveState = 0;         // 0 idle, 1 speeding up or at full speed, 2 slowing down
  int keepTime = 3;          // s
  int randIndex = 0;
  bool isRollByAds = false;
  static constexpr std::array<int, kSegments + 1> rewardAngles = {0, 45, 90, 135, 180, 225, 270, 315, 360};
  static constexpr std::array<int, kSegments> rewardAngleRadio = {1, 10, 2, 30, 5, 35, 2, 15};  // percent

  void Start() override;
  void Update() override;

  // Starts a spin unless one is under way.
  void StartMove(bool isByAds);
  bool IsRolling() const { return isMoving; }
  void endMove();
  // How far the wheel's up direction has turned past targetDir: more than 0, at most 360 degrees.
  float getAngle() const;
  // The angle from dir1 to dir2 over a full turn, counter-clockwise about z: more than 0, at most
  // 360 degrees (equal directions give 360).
  static float calAngle(const glm::vec3& dir1, const glm::vec3& dir2);
  // The stop direction of a stop angle: 0 is straight up, 90 is (-1, 0, 0).
  static glm::vec3 calculateDir(float endAngle);
  // The segment that a roll of `n` (0..99) draws: the first whose running weight exceeds n.
  static int IndexForRoll(int n);

 private:
  void Turn(float degrees);
};

void RegisterTheLuckyRoller();

}  // namespace pinflick
