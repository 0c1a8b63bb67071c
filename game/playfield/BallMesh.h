// The "ball" shape: a sphere with an even spread of vertices whose colours draw a pattern, dense
// enough that the pattern reads on a ball 30 to 120 pixels across.
//   {"shape": "ball", "radius": 0.35, "pattern": "stripes", "color": "#ffffff",
//    "colors": ["#e8323c", "#ffffff"], "count": 8, "rotation": [0, 0, 30]}
// Patterns and their fields (colours default to the palette's ink and white):
//   plain
//   stripes     colors (bands top to bottom, cycled), count
//   dots        dotColor, count, size (degrees of a dot's radius), jitter (0 even .. 1 scattered)
//   face        eyeColor, pupilColor (eyes become whites with pupils), mouthColor, cheekColor
//   planet      bands (cycled), bandCount, ringColors (inner to outer), ringInner, ringOuter (radii)
//   football    patchColor, seamColor
//   basketball  seamColor
//   tennis      seamColor
//   beach       colors (one segment each, round the vertical axis), capColor
//   eight       discColor, numberColor
//   metal       horizon (degrees of latitude): a mirrored sky over the ground, in the tint of "color"
//   glass       swirlColor (ribbons inside, as in a marble); darker above, bright below
//   tiles       rows, groutColor, glintColor (mirror tiles, as on a disco ball)
//   cracks      crackColor, cells, width and halo (degrees: the crack, and its glow into the cells)
// The front of a face, an eight ball's number and the like is -z, which faces the camera at the
// launch spot and in the shop. "rotation" (Euler degrees) turns the pattern, and a planet's ring,
// on the ball. The ball's own radius is always "radius": only a planet's ring reaches beyond it.
#pragma once

#include "engine/render/mesh_builder.h"

#include <nlohmann/json.hpp>

#include <string>

namespace pinflick {

// Appends the ball to `mesh`. Throws DataError naming `shownName` and the field when the
// description is wrong, an unknown pattern or field included.
void BuildBall(const nlohmann::json& description, const std::string& shownName, engine::MeshData& mesh);

}  // namespace pinflick
