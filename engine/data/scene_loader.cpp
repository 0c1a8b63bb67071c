#include "engine/data/scene_loader.h"

#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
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
  if (!doc.contains("objects") || !doc["objects"].is_array()) throw DataError(shown, "", "", "a scene needs a list of \"objects\"");
  f.objects = std::move(doc["objects"]);
  return f;
}

void Activate(Engine& engine, Resources& resources, const std::string& name, const SceneFile& file) {
  // Built before the switch, so that a broken file leaves the running scene alone.
  auto roots = BuildObjects(file.objects, file.shown, resources);
  engine.SetScene(std::make_unique<Scene>(file.name.empty() ? name : file.name));
  engine.scene()->AdoptAll(std::move(roots));
}

}  // namespace

void LoadScene(Engine& engine, Resources& resources, const std::string& name) {
  const auto path = resources.SceneFile(name);
  const std::string shown = resources.ShownName(path);
  Activate(engine, resources, name, Check(Resources::ReadJson(path, shown), shown));
}

AsyncSceneLoad::AsyncSceneLoad(Engine& engine, Resources& resources, std::string name)
    : engine_(engine), resources_(resources), name_(std::move(name)) {
  std::filesystem::path path;
  try {
    path = resources_.SceneFile(name_);
  } catch (const DataError& e) {
    error_ = e.what();
    return;
  }
  const std::string shown = resources_.ShownName(path);
  worker_ = std::thread([this, path, shown] {
    try {
      json_ = Resources::ReadJson(path, shown);
    } catch (const std::exception& e) {
      readError_ = e.what();
    }
    read_ = true;
  });
}

AsyncSceneLoad::~AsyncSceneLoad() {
  if (worker_.joinable()) worker_.join();
}

float AsyncSceneLoad::progress() const {
  if (done_) return 1.0f;
  return read_ ? 0.9f : 0.0f;
}

void AsyncSceneLoad::Poll() {
  if (done_ || queued_ || !error_.empty() || !read_ || !allow_) return;
  if (worker_.joinable()) worker_.join();
  if (!readError_.empty()) {
    error_ = readError_;
    log::Error("{}", error_);
    return;
  }
  queued_ = true;
  engine_.AtEndOfFrame([this] {
    try {
      const auto path = resources_.SceneFile(name_);
      Activate(engine_, resources_, name_, Check(std::move(json_), resources_.ShownName(path)));
      done_ = true;
    } catch (const std::exception& e) {
      error_ = e.what();
      log::Error("{}", error_);
    }
  });
}

}  // namespace engine
