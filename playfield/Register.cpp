#include "playfield/Register.h"

#include "playfield/Bowling.h"
#include "playfield/BowlingBall.h"
#include "playfield/CameraManager.h"
#include "playfield/FlickControl.h"
#include "playfield/LevelConfig.h"
#include "playfield/RayPointLine.h"
#include "playfield/ShooterPoint.h"
#include "playfield/SoundManager.h"

namespace pinflick {

void RegisterPlayfieldTypes() {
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
