// The game's own mesh shapes, made from their mesh files as the engine's are:
//   pin       {"shape": "pin", "height": 1, "radius": 0.16, "color": "#ffffff", "stripe": "#e8323c"}
//   bomb      radius, color, "fuse" and "spark" colours: a round bomb with a cap and a lit wick
//   speedPad  size, color, "arrow": a flat pad with three chevrons pointing along +z
//   ball      a sphere with a pattern (BallMesh.h)
// and the marks that tell a wall's behaviour, a roundedBox's "marks":
//   slide  arrows pointing both ways along it       rise   arrows pointing up
//   turn   a hub on top, an arrow up at one end and down at the other
//   band   a bright band along the middle
#pragma once

namespace pinflick {

// Registers the shapes and marks with the engine's mesh builder; safe to call again.
void RegisterGameMeshes();

}  // namespace pinflick
