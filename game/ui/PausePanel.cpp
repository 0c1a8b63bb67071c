/*
 * Freezes game time while the pause view is up and restores it through a timed count or a return
 * to the menu. The time scale, the GameManager's state and the visible view have to change
 * together. count_ keeps the id of the latest count, so that another resume press or Home can stop
 * it.
 */
#include "game/ui/PausePanel.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ui/GamePanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiSupport.h"

namespace pinflick {

namespace {

// Real time adds up frame by frame; a hair under the second counts as the second.
constexpr double kTimeEpsilon = 1e-6;

void SetGameState(E_GameState state) {
  if (GameManager* gm = GameManager::Instance.get()) gm->mGameState = state;
}

}  // namespace

void PausePanel::Show() {
  engine::Engine::time().timeScale = 0.0f;
  ui::SetShown(pauseAnchor, true);
  ui::SetShown(unPauseAnchor, false);
  gameObject().SetActive(true);
  SetGameState(E_GameState::PauseGame);
}

void PausePanel::BtnUnPause() {
  engine::log::Debug("unPause");
  // Ends an earlier count first, so that repeated presses restart at "3" instead of running two
  // counts side by side.
  StopRoutine(count_);
  count_ = StartRoutine(unPause());
}

void PausePanel::BtnHome() {
  // The count must not outlive this press, because its last steps set the state to RunGame.
  StopRoutine(count_);
  // Restored before the GameManager check, so game time runs again even when there is none.
  engine::Engine::time().timeScale = 1.0f;
  gameObject().SetActive(false);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (gm->gamePanel) gm->gamePanel->Hide(false);
  gm->GameReset();
  if (gm->menuPanel) gm->menuPanel->Show(false);
}

void PausePanel::ShowCount(const char* number) {
  if (!unPauseLable) return;
  unPauseLable->text = number;
  if (auto* pop = unPauseLable->gameObject().GetComponent<engine::TweenScale>()) {
    pop->ignoreTimeScale = true;  // game time stands still during the count
    pop->SetEnabled(true);
    pop->ResetToBeginning();
  }
}

engine::Routine PausePanel::unPause() {
  ui::SetShown(pauseAnchor, false);
  ui::SetShown(unPauseAnchor, true);
  for (const char* number : {"3", "2", "1"}) {
    ShowCount(number);
    // Polled once a frame on real time: the count must not depend on game time or the frame rate.
    const double end = engine::Engine::time().realtimeSinceStartup + 1.0;
    // At least one frame passes per number. If the count began at 10.0, a reading of 10.9999995
    // already ends the wait, since adding the epsilon takes it past 11.0.
    do {
      co_await engine::NextFrame();
    } while (engine::Engine::time().realtimeSinceStartup + kTimeEpsilon < end);
  }
  // Time and state are restored before the object is switched off, so neither depends on the
  // routine outliving its own object.
  engine::Engine::time().timeScale = 1.0f;
  SetGameState(E_GameState::RunGame);
  gameObject().SetActive(false);
}

void RegisterPausePanel() {
  engine::TypeRegistry::Get()
      .Register<PausePanel>("PausePanel")
      .Field("pauseAnchor", &PausePanel::pauseAnchor)
      .Field("unPauseAnchor", &PausePanel::unPauseAnchor)
      .Field("unPauseLable", &PausePanel::unPauseLable)
      .Method("Show", &PausePanel::Show)
      .Method("BtnUnPause", &PausePanel::BtnUnPause)
      .Method("BtnHome", &PausePanel::BtnHome);
}

}  // namespace pinflick
