// The back-and-forth slide that moving walls and MoveXY share.
#pragma once

#include "engine/core/game_object.h"

namespace pinflick {

// Moves `t` by speed x dt along world x (or z), reversing exactly on initPos +- length.
void Slide(engine::Transform& t, bool alongX, float speed, float length, const glm::vec3& initPos, bool& towardsPlus,
           float dt);

}  // namespace pinflick
