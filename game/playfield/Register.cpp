/*
 * Makes the play field's component types known to the engine in a single call, the physics and
 * audio types first, by running the register function of each part.
 */
#include "game/playfield/Register.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/Effects.h"
#include "game/playfield/MoveXY.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/CameraManager.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/GameMeshes.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/RayPointLine.h"
#include "game/playfield/RestRing.h"
#include "game/playfield/ShooterPoint.h"
#include "game/playfield/SoundManager.h"

namespace pinflick {

// A new component type needs its register function called from here, directly or through one of
// these.
void RegisterPlayfieldTypes() {
  engine::RegisterPhysicsTypes();
  engine::RegisterAudioTypes();
  RegisterBomb();
  RegisterEffects();
  // Covers both MoveXY and Rotate.
  RegisterMovers();
  RegisterObstacleItem();
  RegisterBowling();
  RegisterBowlingBall();
  RegisterCameraManager();
  RegisterFlickControl();
  RegisterGameMeshes();
  RegisterLevelConfig();
  RegisterRayPointLine();
  RegisterRestRing();
  // Covers HitZone as well.
  RegisterShooterPoint();
  RegisterSoundManager();
}

}  // namespace pinflick
