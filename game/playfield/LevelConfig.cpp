/*
 * Answers what the game asks of a level: which pins it holds, how many are left and where the ball
 * starts. Pins are gathered from under `bowlingAnchor` at each call, so no list has to be kept in
 * step as they go. Start() takes the opening count and finds the aim line and placeholder ball
 * that FlickControl uses.
 */
#include "game/playfield/LevelConfig.h"

#include "engine/data/registry.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/RayPointLine.h"

namespace pinflick {

std::vector<Bowling*> LevelConfig::Pins() const {
  if (!bowlingAnchor) return {};
  return bowlingAnchor->GetComponentsInChildren<Bowling>(false);
}

glm::vec3 LevelConfig::LaunchSpot() const {
  // Start() may not have filled `fakeBall` yet, so the same child is looked up by name; failing
  // that, the shooter point itself serves.
  if (fakeBall) return fakeBall->transform().position();
  if (!shooterPoint) return glm::vec3(0.0f);
  const engine::Transform* fake = shooterPoint->transform().Find("FakeBall");
  return fake ? fake->position() : shooterPoint->transform().position();
}

void LevelConfig::Start() {
  initHitBowlingNums = needHitBowlingNums = static_cast<int>(Pins().size());
  if (shooterPoint) {
    rayPointLine = shooterPoint->GetComponentInChildren<RayPointLine>(false);
    engine::Transform* fake = shooterPoint->transform().Find("FakeBall");  // a direct child
    fakeBall = fake ? &fake->gameObject() : nullptr;
  }
}

int LevelConfig::GetNeedHitBowlingNum() {
  needHitBowlingNums = static_cast<int>(Pins().size());
  return needHitBowlingNums;
}

void LevelConfig::DestoryIsDownBowling() {
  // A raw pointer could dangle if removing one pin took another with it; these references are
  // tested again just before use.
  std::vector<engine::Ref<Bowling>> snapshot;
  for (Bowling* pin : Pins()) snapshot.emplace_back(pin);
  for (auto& pin : snapshot) {
    if (pin && pin->m_isDown) pin->DestroySelf();
  }
}

void RegisterLevelConfig() {
  engine::TypeRegistry::Get()
      .Register<LevelConfig>("LevelConfig")
      .Field("levelId", &LevelConfig::levelId)
      .Field("mBallNums", &LevelConfig::mBallNums)
      .Field("mNeedSwitchCamera", &LevelConfig::mNeedSwitchCamera)
      .Field("bowlingAnchor", &LevelConfig::bowlingAnchor)
      .Field("obstacleAnchor", &LevelConfig::obstacleAnchor)
      .Field("bombAnchor", &LevelConfig::bombAnchor)
      .Field("shooterPoint", &LevelConfig::shooterPoint)
      .Field("rayPointLine", &LevelConfig::rayPointLine)
      .Field("fakeBall", &LevelConfig::fakeBall)
      .Field("initHitBowlingNums", &LevelConfig::initHitBowlingNums)
      .Field("needHitBowlingNums", &LevelConfig::needHitBowlingNums);
}

}  // namespace pinflick
