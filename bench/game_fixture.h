// GameFixture: a headless game for the benchmarks, set up as the app sets itself up, minus the
// start-up scene, the loading bar and the independent clock (nothing here reaches the network).
//
// It owns, in order: a temporary data folder, the player's store (installed in PlayerPrefs for the
// fixture's whole life), the engine, the content folder, the scene manager, the input system and
// the physics world, with the systems added to the engine in the app's order (scenes, input,
// physics). Everything is torn down in the reverse order; the data folder goes last.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/store/prefs_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace pinflick::bench {

// One frame at 60 frames per second.
inline constexpr double kFrame = 1.0 / 60.0;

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

class GameFixture {
 public:
  // The engine with its systems and the game's types registered; no scene yet. Throws on failure.
  GameFixture();
  ~GameFixture();
  GameFixture(const GameFixture&) = delete;
  GameFixture& operator=(const GameFixture&) = delete;

  engine::Engine& engine() { return engine_; }
  engine::Resources& resources() { return resources_; }
  engine::Input& input() { return input_; }
  engine::PhysicsWorld& physics() { return physics_; }
  engine::Scene& scene();

  void RunFrames(int count);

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
  engine::PhysicsWorld physics_;

  void PressStartAndWait();
};

// Builds a fixture with `level` in play; on failure marks the benchmark as failed and returns
// nothing, so that the timed loop never runs.
std::unique_ptr<GameFixture> GameInPlay(benchmark::State& state, int level = 1);

}  // namespace pinflick::bench
