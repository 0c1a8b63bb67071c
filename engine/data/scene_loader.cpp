#include "engine/data/scene_loader.h"

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/scene_assets.h"
#include "engine/data/template.h"

namespace engine {
namespace {

using nlohmann::json;

struct SceneFile {
  std::string name;
  std::string shown;
  json objects;
};

SceneFile Check(json doc, const std::string& shown) {
  if (!doc.is_object()) throw DataError(shown, "", "", "a scene file holds one object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "name" && it.key() != "objects") throw DataError(shown, "", "", "unknown key '" + it.key() + "'");
  }
  SceneFile f;
  f.shown = shown;
  if (auto it = doc.find("name"); it != doc.end() && it->is_string()) f.name = it->get<std::string>();
  if (!doc.contains("objects") || !doc["objects"].is_array())
    throw DataError(shown, "", "", "a scene needs a list of \"objects\"");
  f.objects = std::move(doc["objects"]);
  return f;
}

void Activate(Engine& engine, Resources& resources, const std::string& name, const SceneFile& file) {
  // Built before the switch, so that a broken file leaves the running scene alone.
  auto roots = BuildObjects(file.objects, file.shown, resources);
  // The last point at which the file can be refused while the old scene is still running.
  for (const auto& root : roots) CheckBuiltTree(*root, file.shown, nullptr);
  engine.SetScene(std::make_unique<Scene>(file.name.empty() ? name : file.name));
  try {
    engine.scene()->AdoptAll(std::move(roots));
  } catch (...) {
    // A hook that throws while the objects wake leaves some awake and some not: such a scene
    // never runs. The old one is gone already, so none is left.
    engine.SetScene(nullptr);
    throw;
  }
}

}  // namespace

void LoadScene(Engine& engine, Resources& resources, const std::string& name) {
  const auto path = resources.SceneFile(name);
  const std::string shown = resources.ShownName(path);
  Activate(engine, resources, name, Check(Resources::ReadJson(path, shown), shown));
}

AsyncSceneLoad::AsyncSceneLoad(Engine& engine, Resources& resources, std::string name, bool readNow,
                               ScenePreparation preparation)
    : engine_(engine), resources_(resources), name_(std::move(name)), preparation_(std::move(preparation)) {
  std::filesystem::path path;
  try {
    path = resources_.SceneFile(name_);
  } catch (const DataError& e) {
    error_ = e.what();
    return;
  }
  const std::string shown = resources_.ShownName(path);
  // Where there are no threads the file is read at once; its items are still made ready frame by frame.
  if (readNow || !platform::kThreads) {
    Read(path, shown);
  } else {
    worker_ = std::thread([this, path, shown] { Read(path, shown); });
  }
}

AsyncSceneLoad::~AsyncSceneLoad() {
  // Destroying a std::thread that is still joinable ends the program, and the worker writes to
  // this object's fields until it returns.
  if (worker_.joinable()) worker_.join();
}

// On the worker (or in the constructor): touches only this load's own fields until read_ is set.
void AsyncSceneLoad::Read(const std::filesystem::path& path, const std::string& shown) {
  // An exception leaving a thread's function would end the program, so the message is kept and
  // Poll turns it into error_ on the main thread.
  try {
    json_ = Resources::ReadJson(path, shown);
  } catch (const std::exception& e) {
    readError_ = e.what();
  }
  if (readError_.empty()) {
    std::vector<std::string> more;
    try {
      if (preparation_.moreTemplates) more = preparation_.moreTemplates(json_);
    } catch (const std::exception&) {
      // The scene still loads; its first frame just makes those templates itself.
    }
    const SceneAssets found = CollectSceneAssets(json_, resources_, more);
    for (const auto& t : found.templates) steps_.push_back({t, nullptr});
    for (const auto& a : found.assets) {
      for (const auto& [prefix, prepare] : preparation_.preparers) {
        if (a.starts_with(prefix)) {
          // Points into this load's own copy of the preparers, which is not changed after
          // construction, so the address holds for as long as the steps do.
          steps_.push_back({a, &prepare});
          break;
        }
      }
    }
  }
  // Set last: the main thread looks at json_, steps_ and readError_ only after it has seen this
  // true, and the atomic store makes those writes visible to it.
  read_ = true;
}

void AsyncSceneLoad::WaitForRead() {
  if (worker_.joinable()) worker_.join();
}

float AsyncSceneLoad::progress() const {
  if (done_) return 1.0f;
  if (!read_) return 0.0f;
  // Exactly 0.9 when ready, not a share rounded below it: waiters compare against 0.9.
  if (prepared_ >= steps_.size()) return 0.9f;
  // The read counts as one share beside the items. With 4 items the bar stands at 0.9 * 1/5 = 0.18
  // after the read and at 0.36 after the first item.
  return 0.9f * static_cast<float>(1 + prepared_) / static_cast<float>(1 + steps_.size());
}

std::vector<std::string> AsyncSceneLoad::preparedItems() const {
  std::vector<std::string> paths;
  if (!read_) return paths;
  for (const auto& s : steps_) paths.push_back(s.path);
  return paths;
}

void AsyncSceneLoad::PrepareSome() {
  for (int n = 0; n < kPreparedPerFrame && prepared_ < steps_.size(); ++n, ++prepared_) {
    const Item& item = steps_[prepared_];
    if (item.preparer) {
      // A preparer that finds its file broken fails the load, naming the file.
      try {
        (*item.preparer)(item.path);
      } catch (const std::exception& e) {
        error_ = e.what();
        log::Error("{}", error_);
        ++prepared_;
        return;
      }
      continue;
    }
    try {
      resources_.LoadTemplate(item.path);
    } catch (const std::exception&) {
      // Reported where the template is used, with the object and field that name it.
    }
  }
}

void AsyncSceneLoad::Poll() {
  if (done_ || queued_ || !error_.empty() || !read_) return;
  if (worker_.joinable()) worker_.join();
  if (!readError_.empty()) {
    error_ = readError_;
    log::Error("{}", error_);
    return;
  }
  PrepareSome();
  if (prepared_ < steps_.size() || !allow_) return;
  queued_ = true;
  engine_.AtEndOfFrame([self = shared_from_this()] {
    try {
      const auto path = self->resources_.SceneFile(self->name_);
      Activate(self->engine_, self->resources_, self->name_,
               Check(std::move(self->json_), self->resources_.ShownName(path)));
      self->done_ = true;
    } catch (const std::exception& e) {
      self->error_ = e.what();
      log::Error("{}", self->error_);
    }
  });
}

namespace {
SceneManager* g_sceneManager = nullptr;
}

SceneManager::SceneManager(Engine& engine, Resources& resources) : engine_(engine), resources_(resources) {
  g_sceneManager = this;
}

SceneManager::~SceneManager() {
  if (g_sceneManager == this) g_sceneManager = nullptr;
}

SceneManager& SceneManager::Get() {
  if (!g_sceneManager) throw std::logic_error("no scene manager is running");
  return *g_sceneManager;
}

bool SceneManager::Exists() { return g_sceneManager != nullptr; }

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(const std::string& name, TemplatePicker moreTemplates) {
  // The preparers are copied into the load, so one added later reaches later loads only. In
  // deterministic mode the file is read inside this call.
  auto load = std::make_shared<AsyncSceneLoad>(engine_, resources_, name, deterministic_,
                                               ScenePreparation{preparers_, std::move(moreTemplates)});
  loads_.push_back(load);
  return load;
}

void SceneManager::LoadScene(const std::string& name) { engine::LoadScene(engine_, resources_, name); }

void SceneManager::AddPreparer(std::string prefix, AssetPreparer prepare) {
  preparers_.emplace_back(std::move(prefix), std::move(prepare));
}

const std::string& SceneManager::lastError() const {
  // A load that failed since the last frame began counts at once, so that no frame runs after it
  // unchecked.
  for (auto it = loads_.rbegin(); it != loads_.rend(); ++it) {
    if ((*it)->failed()) return (*it)->error();
  }
  return lastError_;
}

void SceneManager::BeginFrame() {
  for (auto& load : loads_) {
    load->Poll();
    // The message is copied before the load is erased below, which may destroy it.
    if (load->failed()) lastError_ = load->error();
  }
  std::erase_if(loads_, [](const auto& l) { return l->isDone() || l->failed(); });
}

}  // namespace engine
