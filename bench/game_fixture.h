// GameFixture: the game for the benchmarks, set up as the app sets itself up, minus the start-up
// scene, the loading bar and the independent clock (nothing here reaches the network). Headless
// by default; with Rendering::Offscreen it also opens a window on SDL's offscreen video driver
// (no display needed) and draws every frame with a Renderer, as the app does.
//
// It owns, in order: a temporary data folder, the player's store (installed in PlayerPrefs for the
// fixture's whole life), the engine, the content folder, the scene manager, the input system and
// the physics world, with the systems added to the engine in the app's order (scenes, input,
// physics), then the window and the renderer when rendering. Everything is torn down in the
// reverse order; the data folder goes last. GL work, and so a rendering fixture, stays on the
// thread that made it (the benchmark's main thread).
#pragma once

#include "engine/core/engine.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "engine/store/prefs_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pinflick {
class LevelConfig;
}

namespace pinflick::bench {

// One frame at 60 frames per second.
inline constexpr double kFrame = 1.0 / 60.0;

// The level with the most bodies in the catalogue, the last: 21 pins and 2 bombs (23 dynamic
// bodies) behind a slider and two turning walls.
inline constexpr int kHeaviestLevel = 91;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Opens the store in a data folder and installs it in PlayerPrefs until destroyed.
class InstalledStore {
 public:
  explicit InstalledStore(const std::filesystem::path& dataDir);
  ~InstalledStore();
  InstalledStore(const InstalledStore&) = delete;
  InstalledStore& operator=(const InstalledStore&) = delete;

 private:
  std::unique_ptr<engine::PrefsStore> store_;
};

enum class Rendering {
  Headless,   // no window, no renderer: logic and physics only
  Offscreen,  // an offscreen window and a Renderer drawing every frame
};

class GameFixture {
 public:
  // The engine with its systems and the game's types registered; no scene yet. With
  // Rendering::Offscreen the window is open, its GL context current and the renderer added after
  // the other systems. Throws on failure (NoGlContext when the window or the renderer cannot be
  // had).
  explicit GameFixture(Rendering rendering = Rendering::Headless);
  ~GameFixture();
  GameFixture(const GameFixture&) = delete;
  GameFixture& operator=(const GameFixture&) = delete;

  engine::Engine& engine() { return engine_; }
  engine::Resources& resources() { return resources_; }
  engine::Input& input() { return input_; }
  engine::UiSystem& ui() { return ui_; }
  engine::PhysicsWorld& physics() { return physics_; }
  engine::Scene& scene();
  bool rendering() const { return renderer_ != nullptr; }
  // Null when headless.
  engine::Renderer* renderer() { return renderer_.get(); }
  engine::Window& window() { return window_; }

  // One frame as the app runs it: with rendering, the window's events pumped first and the frame
  // presented after it; headless, only engine().RunFrame(kFrame).
  void Frame();
  void RunFrames(int count);
  // Waits until GL has done all the work asked of it so far (glFinish); nothing when headless.
  void FinishGl();

  // Loads the game scene directly (no start-up scene, no loading bar) with `level` as the current
  // level, lets it settle, presses the menu's start button and runs until the level is in play.
  // Throws std::runtime_error when the game does not reach that state.
  void StartLevel(int level);

  // Puts the level in play again from scratch, as a replay does: resets it (a fresh copy of the
  // level, its bodies rebuilt), presses start and runs until it is in play. Throws like StartLevel.
  void RestartLevel();

 private:
  TempDir dataDir_;
  InstalledStore store_;
  engine::Engine engine_;
  engine::Resources resources_;
  engine::SceneManager scenes_;
  engine::Input input_;
  engine::UiSystem ui_;
  engine::PhysicsWorld physics_;
  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;

  void OpenWindowAndRenderer();
  void RemoveSystems();
  void PressStartAndWait();
};

// Thrown by a rendering GameFixture that cannot open its window or start its renderer.
class NoGlContext : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds a fixture with `level` in play; on failure marks the benchmark as failed and returns
// nothing, so that the timed loop never runs.
std::unique_ptr<GameFixture> GameInPlay(benchmark::State& state, int level = 1,
                                        Rendering rendering = Rendering::Headless);

// Keeps a level's dynamic bodies (its pins and bombs) awake. Resting bodies fall asleep after a
// while and then cost Bullet almost nothing; after a shot they are all awake, which is the case
// to measure. Each body gets a tiny downward push once (into the ground, so that no pin tips) and
// is woken before every measured frame or step; waking is a lookup per body, a small part of a step.
class AwakeBodies {
 public:
  explicit AwakeBodies(LevelConfig& level);
  void Wake();
  size_t count() const { return bodies_.size(); }

 private:
  std::vector<engine::Ref<engine::Rigidbody>> bodies_;
};

// The heaviest level in play, its bodies awake and settled on the ground.
struct HeaviestLevel {
  std::unique_ptr<GameFixture> game;
  LevelConfig* level = nullptr;
  std::unique_ptr<AwakeBodies> awake;
  size_t pins = 0;
};

// Puts the heaviest level in that state (rendering it on the way when asked). False, with the
// benchmark failed, when it cannot.
bool SetUpHeaviest(benchmark::State& state, HeaviestLevel& out, Rendering rendering = Rendering::Headless);

// After the timed loop: the pins must all still stand (none fell and was removed), and the counts
// go into the report.
void ReportHeaviest(benchmark::State& state, HeaviestLevel& h);

// The player's pull for a straight shot: from 60 % up the screen down to 30 % over 0.3 s.
inline constexpr const char* kStraightShot = "drag 0.5 0.6 0.5 0.3 0.3\n";
// A shot that has not ended after this much game time is stuck.
inline constexpr int kMaxShotFrames = 60 * 60;

struct ShotOutcome {
  int frames = 0;         // frames run
  bool launched = false;  // the drag launched a ball
  bool over = false;      // the level ended (won or lost)
  bool won = false;       // ... with every pin it needed down
};

// Plays a shot on the level in play, frame by frame (GameFixture::Frame, and FinishGl after each
// frame when `finishGl`): the script's drag, the launch, the ball through the pins until it is
// spent, the fallen pins removed, and the verdict: the level is over, or the launch is armed again
// for the next ball. Stops there, or after kMaxShotFrames.
ShotOutcome PlayShot(GameFixture& game, engine::ScriptPlayer& player, bool finishGl = false);

// Times the straight shot on the level in play, once per iteration from a fresh restart (not
// timed), and reports frames, game seconds per wall second, wins and the resident memory after.
// With `drawn`, every frame is finished on the GL side too.
void MeasureShots(benchmark::State& state, GameFixture& game, bool drawn);

// --profile on the benchmark's command line: the drawn frames of the rendering benchmarks are
// timed pass by pass and system by system (FrameProfile).
bool ProfileRequested();
void RequestProfile();

// For a benchmark's measured frames, when --profile asked: the fixture's engine holds a frame
// profile until this ends, when each row's median goes into the benchmark's counters (in ms,
// named after the row: `gpu_opaque_scene_ms`) and the whole table to standard error.
class ProfiledFrames {
 public:
  ProfiledFrames(benchmark::State& state, GameFixture& game);
  ~ProfiledFrames();
  ProfiledFrames(const ProfiledFrames&) = delete;
  ProfiledFrames& operator=(const ProfiledFrames&) = delete;

 private:
  benchmark::State& state_;
  GameFixture& game_;
  std::unique_ptr<engine::FrameProfile> profile_;
};

// A size line of /proc/self/status in MB of 2^20 bytes ("VmRSS": the resident set now; "VmHWM":
// its peak); 0 when it cannot be read.
double StatusMegabytes(const std::string& field);

}  // namespace pinflick::bench
