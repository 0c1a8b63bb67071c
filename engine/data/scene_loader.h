// Scene files and scene loading.
//
// A scene file, content/scenes/<name>.json:
//   { "name": "game", "objects": [ ...objects, in creation order... ] }
// Loading builds every object first, then makes them live together: Awake and OnEnable run in file
// order once all of them exist. The previous scene is torn down before the new one is created.
//
// A background load also makes ready, before the scene activates, what the scene's first frame
// would otherwise stop to make: the templates it names are loaded into the content cache, and its
// assets go to the preparers the app set up (meshes to the GPU, sound clips synthesised), a few
// each frame on the main thread (scene_assets.h tells what a scene names).
#pragma once

#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Resources;

// Loads a scene now, replacing the active one. Throws DataError: for a file that cannot be built the
// active scene is then untouched; when a hook throws while the new objects wake (Awake, OnEnable),
// no scene is left active and the hook's error is thrown on.
void LoadScene(Engine& engine, Resources& resources, const std::string& name);

// Makes one asset ready, by resource path. Main thread; a failure is the preparer's to log.
using AssetPreparer = std::function<void(const std::string& path)>;
// Names templates the scene will need at once that it does not name itself (one entry of a
// catalogue it holds), from the parsed scene file. Runs on the load's worker thread: it may look
// at the file and at values it captured, nothing else.
using TemplatePicker = std::function<std::vector<std::string>(const nlohmann::json& scene)>;

struct ScenePreparation {
  // Each asset goes to the first preparer whose prefix its path starts with ("meshes/"); an asset
  // no preparer takes is left alone (a headless run has no GPU to upload to).
  std::vector<std::pair<std::string, AssetPreparer>> preparers;
  TemplatePicker moreTemplates;
};

// A scene loaded in the background: the file is read and parsed, and what it names is found, on a
// worker thread; what it needs is made ready a few items a frame on the main thread; the objects
// are built on the main thread once activation is allowed, at the end of a frame.
class AsyncSceneLoad : public std::enable_shared_from_this<AsyncSceneLoad> {
 public:
  // Items made ready per frame: enough to finish well inside the loading bar's shortest run, few
  // enough that no frame of the loading screen stalls.
  static constexpr int kPreparedPerFrame = 3;

  // With `readNow` the file is read before the constructor returns, so that runs on the virtual
  // clock see the same load at the same frame every time.
  AsyncSceneLoad(Engine& engine, Resources& resources, std::string name, bool readNow = false,
                 ScenePreparation preparation = {});
  ~AsyncSceneLoad();

  // 0 while reading; once read, the read and each item made ready are equal shares of 0.9, so it
  // stands at 0.9 once everything is ready while activation is held; 1 once the scene is active.
  float progress() const;
  bool isDone() const { return done_; }
  // Holds the activation while false (the default).
  void AllowSceneActivation(bool allow) { allow_ = allow; }
  // Called once per frame by whoever owns the load: makes the next items ready, and activates
  // when everything is ready and activation is allowed.
  void Poll();
  // What went wrong, when the load failed (isDone stays false). A failure while the scene's
  // objects wake leaves no scene active (see LoadScene).
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // Whether the worker has finished reading the file (and finding what it names).
  bool isRead() const { return read_; }
  // Blocks until it has. Main thread: for tests and tools that must not race the worker.
  void WaitForRead();
  // What is made ready before activation, templates first, in order; valid once read.
  std::vector<std::string> preparedItems() const;
  size_t preparedCount() const { return prepared_; }

 private:
  struct Item {
    std::string path;
    const AssetPreparer* preparer = nullptr;  // null: a template for the content cache
  };

  void Read(const std::filesystem::path& path, const std::string& shown);
  void PrepareSome();

  Engine& engine_;
  Resources& resources_;
  std::string name_;
  ScenePreparation preparation_;
  std::thread worker_;
  std::atomic<bool> read_{false};
  nlohmann::json json_;
  std::vector<Item> steps_;  // written by the worker before read_ is set
  size_t prepared_ = 0;      // main thread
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

  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name, TemplatePicker moreTemplates = {});
  void LoadScene(const std::string& name);
  // Background loads from now on hand assets whose path starts with `prefix` to `prepare`.
  void AddPreparer(std::string prefix, AssetPreparer prepare);
  // Headless runs read scene files at once instead of in the background (see AsyncSceneLoad).
  void SetDeterministic(bool on) { deterministic_ = on; }
  // The message of the last load that failed, from the moment it failed; empty when none did.
  const std::string& lastError() const;

  void BeginFrame() override;

 private:
  Engine& engine_;
  Resources& resources_;
  std::vector<std::shared_ptr<AsyncSceneLoad>> loads_;
  std::vector<std::pair<std::string, AssetPreparer>> preparers_;
  std::string lastError_;
  bool deterministic_ = false;
};

}  // namespace engine
