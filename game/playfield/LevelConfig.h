// LevelConfig: the root of one level. Play: counts its pins and balls, finds its aim line and the
// placeholder ball, and removes fallen pins. Authoring (run by the level tool, never by the game):
// rebuilds every placeholder from the current template of its kind, keeping its placement.
#pragma once

#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace pinflick {

class Bowling;
class RayPointLine;

class LevelConfig : public engine::Component {
 public:
  // Saved with the level.
  std::string levelId = "001";
  int mBallNums = 0;
  bool mNeedSwitchCamera = false;
  engine::Ref<engine::GameObject> bowlingAnchor;
  engine::Ref<engine::GameObject> obstacleAnchor;
  engine::Ref<engine::GameObject> bombAnchor;
  engine::Ref<engine::GameObject> shooterPoint;
  engine::Ref<RayPointLine> rayPointLine;
  engine::Ref<engine::GameObject> fakeBall;
  int initHitBowlingNums = 0;
  int needHitBowlingNums = 0;

  // Fixed resource paths of the construction.
  std::string hitZoneTemplate = "HitZone";
  std::string shooterPointTemplate = "ShooterPoint";
  std::string bowlingTemplate = "Bowling";
  std::string bombTemplate = "Bomb";
  std::string wallStaticTemplate = "Obstacles/Wall_Static";
  std::string wallRotateTemplate = "Obstacles/Wall_Rotate";
  std::string wallMoveTemplate = "Obstacles/Wall_Move";
  std::string wallStaticBouncyTemplate = "Obstacles/Wall_Static_Bouncy";
  std::string wallTriangleTemplate = "Obstacles/Wall_Triangle";
  std::string wallMoveUpTemplate = "Obstacles/Wall_MoveUp";
  std::string wallCircleRotateTemplate = "Obstacles/WallCircle_Rotate";
  std::string speedGroundTemplate = "Obstacles/Speed_Ground";
  glm::vec3 shootPoint{0.0f};

  void Start() override;

  int GetLeftBallNum() const { return mBallNums; }
  void ReduceBalls() { --mBallNums; }
  void AddBalls(int num) { mBallNums += num; }
  int GetNeedHitBowlingNum();
  void DestoryIsDownBowling();

  // The pins now standing: Bowling components on active objects below the pin group.
  std::vector<Bowling*> Pins() const;
  // Where the placeholder ball sits, in the world: the launched ball starts there. Known from the
  // level's creation on (before Start has found the placeholder).
  glm::vec3 LaunchSpot() const;

  // Authoring, run by the level tool in a scene of its own. They rebuild the level's parts from
  // the current templates, keeping every placement and the tuning values that the placeholders
  // carry. They throw engine::DataError naming the object when a template cannot be used.
  void InitLevelConfig();
  void UpdateLevelData();
  void InitGroup();
  void UpdateBowling();
  void UpdateBomb();
  void UpdateObstacle();
};

void RegisterLevelConfig();

}  // namespace pinflick
