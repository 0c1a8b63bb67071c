/*
 * Steps a transform along one world axis, holds it within its range and flips the caller's
 * direction flag at either end.
 */
#include "game/playfield/Slide.h"

#include <cmath>

namespace pinflick {

void Slide(engine::Transform& t, bool alongX, float speed, float length, const glm::vec3& initPos, bool& towardsPlus,
           float dt) {
  const int a = alongX ? 0 : 2;
  glm::vec3 e(0.0f);
  e[a] = 1.0f;
  glm::vec3 p = t.position() + (towardsPlus ? e : -e) * (dt * speed);
  t.SetPosition(p);
  // With initPos 0 and length 2, a step to 2.1 is set back to 2 and the direction flips.
  if (std::abs(p[a] - initPos[a]) < length) return;
  if (p[a] > initPos[a]) p[a] = initPos[a] + length;
  if (p[a] < initPos[a]) p[a] = initPos[a] - length;
  t.SetPosition(p);
  towardsPlus = !towardsPlus;
}

}  // namespace pinflick
