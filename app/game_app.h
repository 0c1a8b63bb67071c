// GameApp: the running game. Sets up the engine and its systems, opens the player's store, loads
// the start-up scene, and runs frames, headless on a virtual clock or in a window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pinflick {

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
};

// Runs the game; returns the process exit status. Errors are written to standard error.
int RunGame(const GameOptions& options);

}  // namespace pinflick
