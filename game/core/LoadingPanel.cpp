#include "game/core/LoadingPanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/ui/widget.h"

#include <algorithm>

namespace pinflick {
namespace {

// The catalogue's template of level `level` (clamped to the catalogue, as the level is loaded), in
// a scene file: the entry of the TemplateManager's level list. Empty when the file has none.
std::vector<std::string> LevelTemplateIn(const nlohmann::json& node, int level) {
  if (node.is_object()) {
    if (auto type = node.find("type"); type != node.end() && *type == "TemplateManager") {
      const auto list = node.find("levelTemplates");
      if (list == node.end() || !list->is_array() || list->empty()) return {};
      const auto& entry = (*list)[static_cast<size_t>(std::clamp(level, 1, static_cast<int>(list->size())) - 1)];
      if (entry.is_string()) return {entry.get<std::string>()};
      return {};
    }
  }
  if (node.is_object() || node.is_array()) {
    for (const auto& child : node) {
      if (auto found = LevelTemplateIn(child, level); !found.empty()) return found;
    }
  }
  return {};
}

}  // namespace

void LoadingPanel::Start() {
  if (progressBar) progressBar->value = 0.0f;
  StartRoutine(LoadRoutine());
}

void LoadingPanel::SetBar() {
  if (progressBar) progressBar->value = static_cast<float>(displayProgress) / 100.0f;
}

engine::Routine LoadingPanel::LoadRoutine() {
  co_await engine::WaitForSeconds(0.1);
  // The level the game scene opens on is made ready with the scene (read on the load's worker, so
  // the level number is taken here).
  const int level = GameManager::CurrentLevel();
  async = engine::SceneManager::Get().LoadSceneAsync(
      "game", [level](const nlohmann::json& scene) { return LevelTemplateIn(scene, level); });
  async->AllowSceneActivation(false);
  while (async->progress() < 0.6f && displayProgress < 60) {
    ++displayProgress;
    SetBar();
    co_await engine::WaitForSeconds(0.08);
  }
  while (async->progress() < 0.9f) {
    toProgress = static_cast<int>(async->progress() * 100.0f);
    if (displayProgress < toProgress) {
      ++displayProgress;
      SetBar();
      co_await engine::EndOfFrame();
    } else {
      co_await engine::NextFrame();
    }
  }
  toProgress = 100;
  while (displayProgress < toProgress) {
    ++displayProgress;
    SetBar();
    co_await engine::EndOfFrame();
  }
  async->AllowSceneActivation(true);
  auto load = async;
  engine::WaitUntil loaded([load] { return load->isDone(); });
  co_await loaded;
}

void RegisterLoadingPanel() {
  engine::TypeRegistry::Get().Register<LoadingPanel>("LoadingPanel").Field("progressBar", &LoadingPanel::progressBar);
}

}  // namespace pinflick
