// Scene files and scene loading.
//
// A scene file, content/scenes/<name>.json:
//   { "name": "game", "objects": [ ...objects, in creation order... ] }
// Loading builds every object first, then makes them live together: Awake and OnEnable run in file
// order once all of them exist. The previous scene is torn down before the new one is created.
#pragma once

#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Resources;

// Loads a scene now, replacing the active one. Throws DataError; the active scene is then untouched.
void LoadScene(Engine& engine, Resources& resources, const std::string& name);

// A scene loaded in the background: the file is read and parsed on a worker thread, the objects
// are built on the main thread once activation is allowed, at the end of a frame.
class AsyncSceneLoad : public std::enable_shared_from_this<AsyncSceneLoad> {
 public:
  // With `readNow` the file is read before the constructor returns, so that runs on the virtual
  // clock see the same load at the same frame every time.
  AsyncSceneLoad(Engine& engine, Resources& resources, std::string name, bool readNow = false);
  ~AsyncSceneLoad();

  // 0 while reading, 0.9 once read while activation is held, 1 once the scene is active.
  float progress() const;
  bool isDone() const { return done_; }
  // Holds the activation while false (the default).
  void AllowSceneActivation(bool allow) { allow_ = allow; }
  // Called once per frame by whoever owns the load: activates when read and allowed.
  void Poll();
  // What went wrong, when the load failed (isDone stays false).
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

 private:
  Engine& engine_;
  Resources& resources_;
  std::string name_;
  std::thread worker_;
  std::atomic<bool> read_{false};
  nlohmann::json json_;
  std::string readError_;
  std::string error_;
  bool allow_ = false;
  bool queued_ = false;
  bool done_ = false;
};

// Owns the running background loads and polls them once a frame.
class SceneManager : public EngineSystem {
 public:
  SceneManager(Engine& engine, Resources& resources);
  ~SceneManager() override;
  static SceneManager& Get();
  static bool Exists();

  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);
  void LoadScene(const std::string& name);
  // Headless runs read scene files at once instead of in the background (see AsyncSceneLoad).
  void SetDeterministic(bool on) { deterministic_ = on; }
  // The message of the last load that failed; empty when none did.
  const std::string& lastError() const { return lastError_; }

  void BeginFrame() override;

 private:
  Engine& engine_;
  Resources& resources_;
  std::vector<std::shared_ptr<AsyncSceneLoad>> loads_;
  std::string lastError_;
  bool deterministic_ = false;
};

}  // namespace engine
