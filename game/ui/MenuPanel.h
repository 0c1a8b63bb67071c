// MenuPanel: the home screen. It starts the level that is already loaded, and opens the level
// map, the ball shop and the settings (each replacing the menu). The prize wheel and the daily
// gift open over it, from buttons that show only while a free spin or the gift is due; when
// either closes, the two buttons are brought up to date.
#pragma once

#include "game/ui/BasePanel.h"

namespace pinflick {

class DailyLoginPanel;
class GiftPackagePanel;

class MenuPanel : public BasePanel {
 public:
  engine::Ref<engine::GameObject> luckyRollerButton;  // shown while a free spin is due
  engine::Ref<engine::GameObject> giftButton;         // shown while the daily gift is due
  engine::Ref<DailyLoginPanel> dailyLoginPanel;
  engine::Ref<GiftPackagePanel> giftPackagePanel;

  void Show(bool direct) override;
  void Hide(bool direct) override { BasePanel::Hide(direct); }

  void ButtonStartGame();
  void ButtonLevelMap();
  void ButtonBallMap();
  void ButtonSetting();
  void ButtonLuckyRoller();
  void ButtonGift();

  // Shows the wheel and gift buttons exactly while what they offer is due.
  void RefreshDueButtons();
};

void RegisterMenuPanel();

}  // namespace pinflick
