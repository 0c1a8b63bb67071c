// PausePanel: stops the game (time scale 0) behind the paused view, and resumes it behind a count
// of "3", "2", "1", a second of real time each, since game time stands still meanwhile. Home
// leaves the level for the menu instead, with the level loaded afresh.
#pragma once

#include "game/ui/Screen.h"
#include "engine/core/component.h"

namespace engine {
class Label;
}

namespace pinflick {

class PausePanel : public engine::Component, public Screen {
 public:
  engine::Ref<engine::GameObject> pauseAnchor;    // the paused view with its buttons
  engine::Ref<engine::GameObject> unPauseAnchor;  // the count view
  engine::Ref<engine::Label> unPauseLable;        // "3", "2", "1"; a TweenScale on it pops each

  void Show();
  void BtnUnPause();
  void BtnHome();

 private:
  engine::Routine unPause();
  void ShowCount(const char* number);

  engine::RoutineId count_ = 0;
};

void RegisterPausePanel();

}  // namespace pinflick
