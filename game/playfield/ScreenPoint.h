// ScreenPointOf: where a point of the world shows on the screen through the game camera, for the
// interface that points at things of the play field (the hints at the ball).
#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace pinflick {

// In screen pixels (origin at the bottom left, y up) on a screen `screen` pixels across and high,
// as the camera draws there now; nothing when the point lies behind the camera or no game camera
// is there.
std::optional<glm::vec2> ScreenPointOf(const glm::vec3& world, glm::vec2 screen);

}  // namespace pinflick
