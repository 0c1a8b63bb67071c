/*
 * Gathers the registration of the engine's physics and audio types and of the playfield's
 * components in one call, so that start-up code needs a single entry point.
 */
#include "playfield/Register.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "playfield/Bomb.h"
#include "playfield/Bowling.h"
#include "playfield/Effects.h"
#include "playfield/MoveXY.h"
#include "playfield/ObstacleItem.h"
#include "playfield/BowlingBall.h"
#include "playfield/CameraManager.h"
#include "playfield/FlickControl.h"
#include "playfield/LevelConfig.h"
#include "playfield/RayPointLine.h"
#include "playfield/ShooterPoint.h"
#include "playfield/SoundManager.h"

namespace pinflick {

void RegisterPlayfieldTypes() {
  engine::RegisterPhysicsTypes();
  engine::RegisterAudioTypes();
  // A new playfield component needs its own call in this list, or the type registry will not learn
  // of it here.
  RegisterBomb();
  RegisterEffects();
  RegisterMovers();
  RegisterObstacleItem();
  RegisterBowling();
  RegisterBowlingBall();
  RegisterCameraManager();
  RegisterFlickControl();
  RegisterLevelConfig();
  RegisterRayPointLine();
  RegisterShooterPoint();
  RegisterSoundManager();
}

}  // namespace pinflick
