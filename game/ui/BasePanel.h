// BasePanel: a screen of the game. Showing activates it, replays its entry tweens from their
// start and refreshes, at once and then every second, how its rewarded-video buttons look;
// hiding deactivates it and stops the refresh. Every override of Show or Hide calls the base
// first. `direct` changes nothing; every caller passes false.
#pragma once

#include "game/ui/Screen.h"
#include "engine/core/component.h"
#include "engine/ui/tween.h"
#include "game/ui/ButtonAdsUI.h"

#include <vector>

namespace pinflick {

class BasePanel : public engine::Component, public Screen {
 public:
  // Entry animations, replayed from their start on every Show; position and scale tweens first
  // put their object back on their "from" value, so a second Show looks exactly like the first.
  std::vector<engine::Ref<engine::Tween>> commonTweens;
  std::vector<ButtonAdsUI> buttonAdsUI;

  virtual void Show(bool direct);
  virtual void Hide(bool direct);

 private:
  void UpdateBtnAdsBgByAds();
};

void RegisterBasePanel();

}  // namespace pinflick
