// LoadingPanel: the start-up screen. Loads the game scene in the background behind a bar that
// climbs in whole percent steps: at a fixed pace first, then following the load, then one step
// per frame to 100 %. Only at 100 % may the game scene replace the start-up scene.
#pragma once

#include "engine/core/component.h"
#include "engine/data/scene_loader.h"

#include <memory>

namespace engine {
class Slider;
}

namespace pinflick {

class LoadingPanel : public engine::Component {
 public:
  engine::Ref<engine::Slider> progressBar;
  std::shared_ptr<engine::AsyncSceneLoad> async;
  int toProgress = 0;
  int displayProgress = 0;
  int tempProgress = 0;

  void Start() override;

 private:
  engine::Routine LoadRoutine();
  void SetBar();
};

void RegisterLoadingPanel();

}  // namespace pinflick
