// The kinds of obstacle, in one table: what a level's placeholder of each kind is rebuilt from, how
// it moves, and the tip a player gets on first meeting it. A new kind is a value of ObstacleType
// (with its name), one row here and its template.
#pragma once

#include "game/core/GameTypes.h"

#include <span>
#include <string>
#include <string_view>

namespace pinflick {

class LevelConfig;

// How an obstacle moves, and so which of ObstacleItem's tuning values it keeps.
enum class ObstacleMotion {
  None,   // stands (walls, wedges, bouncy walls, speed pads)
  Slide,  // back and forth: moveSpeed, moveLengthAbs, isMoveX
  Turn,   // a fixed angle per frame about its up axis: roateSpeed
  Rise,   // up from the lane and down again: moveUpSpeed, moveUpLengthAbs
};

struct ObstacleKind {
  ObstacleType type;
  std::string LevelConfig::*templatePath;  // the level's resource path for its template
  ObstacleMotion motion;
  std::string_view tip;  // shown the first time a player meets it
};

// Every kind, in the order the levels bring them in (a level that brings several tips the newest).
std::span<const ObstacleKind> ObstacleKinds();

// The row of `type`; null for a value no row has (a damaged level file).
const ObstacleKind* FindObstacleKind(ObstacleType type);

std::string_view ObstacleName(ObstacleType type);

// Whether obstacles of this kind move (the solver waits for them; the view looks through them).
bool ObstacleMoves(ObstacleType type);

}  // namespace pinflick
