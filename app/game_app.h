// GameApp: the running game. Sets up the engine and its systems, opens the player's store, loads
// the start-up scene, and runs frames, headless on a virtual clock or in a window.
#pragma once

#include "engine/render/quality.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
class ScriptPlayer;
struct ScriptCommand;
}  // namespace engine

namespace pinflick {

// What an in-process driver of a run sees after each frame of the game scene.
struct GameFrame {
  engine::Engine& engine;
  engine::ScriptPlayer& player;  // the run's input; the driver may append to it
  int frame;                     // frames of the game scene so far, this one included
};

struct GameOptions {
  std::filesystem::path contentDir;
  std::filesystem::path dataDir;
  std::optional<uint64_t> seed;
  std::optional<int> level;
  bool autostart = false;
  bool headless = false;
  std::optional<int> frames;
  std::filesystem::path script;
  std::filesystem::path dumpState;
  std::filesystem::path screenshot;  // render offscreen and write the last frame here
  std::filesystem::path liveState;   // rewritten with the state whenever it changes
  std::optional<double> quitAfter;   // stop cleanly after this many real seconds
  std::string timeServer;  // empty: the build setting
  std::string ads;         // --ads MODE; empty: not given (a window's player closes the videos)
  std::string style;       // --style: green, yellow, blue, purple or white for every level; empty: random
  // --quality: the rendering tier, held for the whole run. Nothing: the tier for the GL renderer,
  // lowered while playing if frames run long (in a window; offscreen pictures keep the first).
  std::optional<engine::Quality> quality;
  // The window's size in pixels (or the offscreen picture's, or the headless run's screen).
  int windowWidth = 540;
  int windowHeight = 960;

  // For tools that drive a headless run in-process (the level solver): called after every frame
  // of the game scene; returning false ends the run as --frames would. With a driver the run
  // ends only when the driver says so, and the script (the file's, or none) is its to extend.
  std::function<bool(const GameFrame&)> driver;
  bool quiet = false;  // only errors reach the console
  // --profile: time the game scene's frames, pass by pass and system by system, and print the
  // table at exit; in a window F3 shows the live figures.
  bool profile = false;
  // Pictures of the 3D view alone (the level tool's contact sheet): the game scene's interface
  // still runs but is not drawn.
  bool hideInterface = false;
};

// Runs the game; returns the process exit status. Errors are written to standard error.
int RunGame(const GameOptions& options);

}  // namespace pinflick
