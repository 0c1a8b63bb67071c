/*
 * Routes the home screen's buttons to the panels the GameManager holds. Start, level map, ball
 * shop and settings hide the menu before the next panel opens, while the wheel and the gift open
 * with the menu still up. RefreshDueButtons decides which of those two has a button, on each Show
 * and when the gift window closes.
 */
#include "game/ui/MenuPanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "game/playfield/CameraManager.h"
#include "game/ui/CharacterPanel.h"
#include "game/ui/DailyLoginPanel.h"
#include "game/ui/GamePanel.h"
#include "game/ui/GiftPackagePanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/SettingPanel.h"
#include "game/ui/UiSupport.h"

namespace pinflick {

void MenuPanel::Show(bool direct) {
  BasePanel::Show(direct);
  RefreshDueButtons();
  // The menu shows the level from its own view, composed around the menu's title and buttons,
  // whichever view the last level left the camera in.
  if (CameraManager::instance) CameraManager::instance->SwitchToMenuLook(true);
}

void MenuPanel::ButtonStartGame() {
  Hide(false);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  // The HUD is optional, the start is not: without a gamePanel the level still starts.
  if (gm->gamePanel) gm->gamePanel->Show(false);
  gm->StartGame();
}

void MenuPanel::ButtonLevelMap() {
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->levelPanel) gm->levelPanel->Show(false);
}

void MenuPanel::ButtonBallMap() {
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->characterPanel) gm->characterPanel->Show(false);
}

void MenuPanel::ButtonSetting() {
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->settingPanel) gm->settingPanel->Show(false);
}

void MenuPanel::ButtonLuckyRoller() {
  if (dailyLoginPanel) dailyLoginPanel->Show();
}

void MenuPanel::ButtonGift() {
  // Asked again at the press, so the window opens only for a gift still to be taken; otherwise, or
  // with no window set, the press is refused.
  if (giftPackagePanel && giftPackagePanel->IsDue()) {
    giftPackagePanel->Show();
  } else {
    ui::Refuse();
  }
}

void MenuPanel::RefreshDueButtons() {
  GameManager* gm = GameManager::Instance.get();
  // With no GameManager both buttons are hidden rather than left as they were. The gift's answer
  // is kept by its own panel, so a collect there has to turn it false before this runs.
  if (luckyRollerButton) luckyRollerButton->SetActive(gm && DailyLoginPanel::FreeSpinDue(*gm));
  if (giftButton) giftButton->SetActive(giftPackagePanel && giftPackagePanel->IsDue());
}

void RegisterMenuPanel() {
  engine::TypeRegistry::Get()
      .Register<MenuPanel>("MenuPanel")
      .Base<BasePanel>()
      .Field("luckyRollerButton", &MenuPanel::luckyRollerButton)
      .Field("giftButton", &MenuPanel::giftButton)
      .Field("dailyLoginPanel", &MenuPanel::dailyLoginPanel)
      .Field("giftPackagePanel", &MenuPanel::giftPackagePanel)
      .Method("ButtonStartGame", &MenuPanel::ButtonStartGame)
      .Method("ButtonLevelMap", &MenuPanel::ButtonLevelMap)
      .Method("ButtonBallMap", &MenuPanel::ButtonBallMap)
      .Method("ButtonSetting", &MenuPanel::ButtonSetting)
      .Method("ButtonLuckyRoller", &MenuPanel::ButtonLuckyRoller)
      .Method("ButtonGift", &MenuPanel::ButtonGift);
}

}  // namespace pinflick
