/*
 * Answers questions about an obstacle type from one constant table of template path, motion and
 * tip. FindObstacleKind reaches a row through an index built from the table, and ObstacleMoves
 * relies on it, while ObstacleName reads the enum's own list of names. A value outside the range
 * gives null, false or an empty name.
 */
#include "game/playfield/ObstacleKinds.h"

#include "game/playfield/LevelConfig.h"

#include <array>

namespace pinflick {

namespace {

// Rows can stand in any order for the lookup, but ObstacleKinds hands them out in this one.
constexpr std::array<ObstacleKind, 8> kKinds{{
    {ObstacleType::StaticWall, &LevelConfig::wallStaticTemplate, ObstacleMotion::None, "Aim around the grey walls"},
    {ObstacleType::BouncyWall, &LevelConfig::wallStaticBouncyTemplate, ObstacleMotion::None, "Pink walls bounce"},
    {ObstacleType::TriangleWall, &LevelConfig::wallTriangleTemplate, ObstacleMotion::None,
     "Grey wedges turn the ball aside"},
    {ObstacleType::MoveWall, &LevelConfig::wallMoveTemplate, ObstacleMotion::Slide, "Orange walls slide"},
    {ObstacleType::RotateWall, &LevelConfig::wallRotateTemplate, ObstacleMotion::Turn, "Yellow walls turn"},
    {ObstacleType::MoveUpWall, &LevelConfig::wallMoveUpTemplate, ObstacleMotion::Rise, "Teal walls rise"},
    {ObstacleType::SpeedGround, &LevelConfig::speedGroundTemplate, ObstacleMotion::None, "Speed pads push the ball"},
    {ObstacleType::RotateCircle, &LevelConfig::wallCircleRotateTemplate, ObstacleMotion::Turn,
     "Circles swing their walls round"},
}};

// Only the counts are compared, so a new row must also name a type that no other row has.
static_assert(kKinds.size() == engine::EnumNames<ObstacleType>::names.size(), "every obstacle type has its row");

}  // namespace

std::span<const ObstacleKind> ObstacleKinds() { return kKinds; }

const ObstacleKind* FindObstacleKind(ObstacleType type) {
  // Each obstacle asks every frame: by its value, not by a search of the table.
  static const auto byType = [] {
    // Filled once, on the first call. The type's value is the index, so with eight rows the values
    // must run from 0 to 7 without gaps.
    std::array<const ObstacleKind*, kKinds.size()> rows{};
    for (const ObstacleKind& k : kKinds) rows[static_cast<size_t>(k.type)] = &k;
    return rows;
  }();
  // A negative value turns into a huge unsigned one, so the single comparison below refuses both
  // ends.
  const auto i = static_cast<size_t>(type);
  return i < byType.size() ? byType[i] : nullptr;
}

std::string_view ObstacleName(ObstacleType type) {
  const auto i = static_cast<size_t>(type);
  const auto& names = engine::EnumNames<ObstacleType>::names;
  return i < names.size() ? names[i] : std::string_view{};
}

bool ObstacleMoves(ObstacleType type) {
  const ObstacleKind* k = FindObstacleKind(type);
  return k && k->motion != ObstacleMotion::None;
}

}  // namespace pinflick
