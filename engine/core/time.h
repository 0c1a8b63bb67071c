// Game time, real time and the frame clock.
//
// Game time advances by the frame delta times timeScale; real time does not depend on it. Physics
// runs in fixed steps of fixedDeltaTime seconds of game time. During a fixed step, `time` and
// `deltaTime` read as the fixed step's time and length, as components expect in FixedUpdate.
#pragma once

namespace engine {

struct Time {
  double time = 0;                  // game time at the start of this frame (s)
  float deltaTime = 0;              // game time since the last frame (s)
  double unscaledTime = 0;          // sum of unscaled frame times (s)
  float unscaledDeltaTime = 0;      // real time of the last frame (s)
  double realtimeSinceStartup = 0;  // real time since the engine started (s)
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;          // length of one physics step (s of game time)
  float maximumDeltaTime = 1.0f / 3.0f;  // catch-up cap: game time a single frame may advance
  double fixedTime = 0;                  // game time of the last fixed step (s)
  int frameCount = 0;
  int targetFrameRate = 60;
  bool inFixedStep = false;
};

}  // namespace engine
