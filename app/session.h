// Session: one run of the game, from its start to its end. It owns everything a run has: the
// window and the renderer (unless headless), the sound device, the player's store, the engine with
// its systems, the scene, the independent clock, the simulated SDKs' state and the game's statics,
// and it sets and clears the process-wide handles to them (PlayerPrefs, SharedClock, the Instance
// members of the game's objects). Sessions are made one after another in a process, never two at
// once; each starts as a fresh process would, so two sessions with the same seed, content and
// script end in the same state.
//
// The runner (RunGame) makes one and calls Run; a browser's main loop calls Step once per animation
// frame and Finish at the end; the level tools step a headless session themselves and feed its
// script as the run goes.
#pragma once

#include "engine/render/quality.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {
class Engine;
class ScriptPlayer;
}  // namespace engine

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
  std::string timeServer;            // empty: the build setting
  std::string ads;                   // --ads MODE; empty: not given (a window's player closes the videos)
  std::string style;                 // --style: green, yellow, blue, purple or white for every level; empty: random
  // --quality: the rendering tier, held for the whole run. Nothing: the tier for the GL renderer,
  // lowered while playing if frames run long (in a window; offscreen pictures keep the first).
  std::optional<engine::Quality> quality;
  // The window's size in pixels (or the offscreen picture's, or the headless run's screen).
  int windowWidth = 540;
  int windowHeight = 960;

  // For tools that step a headless session themselves (the level solver): the run has a script
  // player even without a script, its to extend, and it ends only when the caller stops stepping
  // (or --frames runs out).
  bool driven = false;
  bool quiet = false;  // only errors reach the console
  // --profile: time the game scene's frames, pass by pass and system by system, and print the
  // table at exit; in a window F3 shows the live figures.
  bool profile = false;
  // Pictures of the 3D view alone (the level tool's contact sheet): the game scene's interface
  // still runs but is not drawn.
  bool hideInterface = false;
};

// Why a session could not start; what() is the message without the program's name.
class SessionError : public std::runtime_error {
 public:
  SessionError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  // The exit status it stands for: 2 for options the content or the files refuse, 1 otherwise.
  int status() const { return status_; }

 private:
  int status_;
};

class Session {
 public:
  // Starts the run as the options say, up to the start-up scene loaded (the loading bar runs in the
  // first frames). Warnings go to standard error. Throws SessionError.
  explicit Session(const GameOptions& options);
  // A session not finished leaves the store as it was last saved.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Plays one frame: the window's events, the script's next input, the engine's frame, the picture
  // presented. On the virtual clock (headless, offscreen) a frame is 1/60 s; otherwise it is the
  // real time since the last one, and the caller paces the calls (WaitForFrame, or a browser's
  // animation frames). False once the run is over: closed, --frames or the script done, --quit-after
  // passed, or an error (written to standard error); later calls do nothing.
  bool Step();
  // Waits until the next frame is due at the target frame rate, for input after a frame that drew
  // nothing, or a moment while the game is in the background. Nothing on the virtual clock.
  void WaitForFrame();
  // Ends the run: the frame summary, the profile's table, the screenshot, the state dump and the
  // last save. Returns the run's exit status. Once; Run does it.
  int Finish();
  // Steps until the run is over, then finishes it.
  int Run();

  engine::Engine& engine();
  // The run's input: null without a script unless the session is driven.
  engine::ScriptPlayer* player();
  // Frames of the game scene played so far (the start-up scene's are not counted).
  int gameFrames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pinflick
