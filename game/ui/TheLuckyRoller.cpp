/*
 * Spins a wheel to a result that is fixed before it moves. StartMove draws the segment and turns
 * its angle into targetDir; Update then turns the node frame by frame, choosing its stage by
 * moveState, the timer and getAngle, until endMove hands the result to the listeners. The angle
 * grows as the wheel turns and wraps from 360 to just above 0 at the target.
 */
#include "game/ui/TheLuckyRoller.h"

#include "engine/core/engine.h"
#include "engine/data/registry.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace pinflick {

namespace {

constexpr float kQuarterTurnAhead = 270.0f;  // getAngle() below this: the target is more than 90 degrees ahead
constexpr float kStopWindow = 2.0f;          // degrees past the target in which the wheel stops
constexpr float kSlowDown = -0.3f / 10.0f;   // of the step, each frame
constexpr float kPi = 3.1415927f;

}  // namespace

// Drops each listener added under the key; an unknown key changes nothing.
void RollerResult::Remove(const void* key) {
  listeners_.erase(
      std::remove_if(listeners_.begin(), listeners_.end(), [key](const auto& l) { return l.first == key; }),
      listeners_.end());
}

void RollerResult::Invoke(int randIndex, bool isByAds) const {
  // A listener may remove itself (its panel closing): call a copy.
  const auto listeners = listeners_;
  for (const auto& [key, listener] : listeners) listener(randIndex, isByAds);
}

void TheLuckyRoller::Start() { targetDir = glm::vec3(0.0f, 1.0f, 0.0f); }

int TheLuckyRoller::IndexForRoll(int n) {
  // The running sums are 1, 11, 13, 43, 48, 83, 85 and 100. A roll of 12 passes over 1 and 11 and
  // draws segment 2, since 13 > 12; a roll of 43 draws segment 4.
  int sum = 0;
  for (int i = 0; i < kSegments; ++i) {
    sum += rewardAngleRadio[i];
    if (sum > n) return i;
  }
  return kSegments - 1;
}

void TheLuckyRoller::StartMove(bool isByAds) {
  if (isMoving) return;
  isRollByAds = isByAds;
  randIndex = IndexForRoll(engine::Engine::random().Range(0, 100));
  targetDir = calculateDir(static_cast<float>(rewardAngles[randIndex]));
  isMoving = true;
  rotateTimer = static_cast<float>(keepTime);
  moveState = 1;
}

void TheLuckyRoller::Update() {
  if (!isMoving) return;
  // The timer runs from the start of the spin, so speeding up uses part of keepTime.
  if (moveState == 1 && (rotateTimer > 0.0f || getAngle() < kQuarterTurnAhead)) {
    rotateTimer -= engine::Engine::time().deltaTime;
    if (speed < maxSpeed) speed += 1.0f;
    Turn(speed);
    return;
  }
  // Once this is 2 the fast stage can't come back, though the angle falls below 270 again after
  // the target.
  moveState = 2;
  if (speed > minSpeed) speed += speed * kSlowDown;
  // A step longer than the window can jump over it, and the wheel then goes round again; minSpeed
  // must therefore stay within kStopWindow.
  if (getAngle() > kStopWindow) {
    Turn(speed);
  } else {
    endMove();
  }
}

// The state is reset before the listeners run, so one of them may call StartMove and get a new
// spin.
void TheLuckyRoller::endMove() {
  speed = 0.0f;
  isMoving = false;
  moveState = 0;
  resultCallback.Invoke(randIndex, isRollByAds);
}

void TheLuckyRoller::Turn(float degrees) {
  engine::Transform& t = transform();
  t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
}

float TheLuckyRoller::getAngle() const { return calAngle(targetDir, transform().up()); }

float TheLuckyRoller::calAngle(const glm::vec3& dir1, const glm::vec3& dir2) {
  const float lengths = glm::length(dir1) * glm::length(dir2);
  // Rounding can push the quotient slightly beyond 1, for which acos gives NaN.
  const float cosine = lengths > 0.0f ? std::clamp(glm::dot(dir1, dir2) / lengths, -1.0f, 1.0f) : 1.0f;
  const float a = glm::degrees(std::acos(cosine));
  return glm::cross(dir1, dir2).z > 0.0f ? a : 360.0f - a;
}

glm::vec3 TheLuckyRoller::calculateDir(float endAngle) {
  const float r = (endAngle + 90.0f) * kPi / 180.0f;
  return {std::cos(r), std::sin(r), 0.0f};
}

void RegisterTheLuckyRoller() {
  engine::TypeRegistry::Get()
      .Register<TheLuckyRoller>("TheLuckyRoller")
      .Field("maxSpeed", &TheLuckyRoller::maxSpeed)
      .Field("minSpeed", &TheLuckyRoller::minSpeed)
      .Field("keepTime", &TheLuckyRoller::keepTime);
}

}  // namespace pinflick
