#include "game/core/LoadingPanel.h"

#include "engine/data/registry.h"
#include "engine/ui/widget.h"

namespace pinflick {

void LoadingPanel::Start() {
  if (progressBar) progressBar->value = 0.0f;
  StartRoutine(LoadRoutine());
}

void LoadingPanel::SetBar() {
  if (progressBar) progressBar->value = static_cast<float>(displayProgress) / 100.0f;
}

engine::Routine LoadingPanel::LoadRoutine() {
  co_await engine::WaitForSeconds(0.1);
  async = engine::SceneManager::Get().LoadSceneAsync("game");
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
