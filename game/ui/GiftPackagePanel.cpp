/*
 * Pays the daily gift and keeps the menu's gift button in step. The menu asks IsDue before it
 * calls Show; a collect credits the coins, stores the day, marks the gift as taken and closes the
 * window, and closing it by either button makes the menu ask IsDue again.
 */
#include "game/ui/GiftPackagePanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/widget.h"
#include "game/ui/MenuPanel.h"

#include <string>

namespace pinflick {

bool GiftPackagePanel::IsDue() {
  if (!due_) {
    GameManager* gm = GameManager::Instance.get();
    // With no GameManager the answer is not kept, so a later call asks again.
    if (!gm) return false;
    due_ = gm->CheckDailyGift();
  }
  return *due_;
}

void GiftPackagePanel::Show() {
  gameObject().SetActive(true);
  if (giftLabel) giftLabel->text = "+" + std::to_string(giftCoins);
}

void GiftPackagePanel::Hide() {
  gameObject().SetActive(false);
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->menuPanel) gm->menuPanel->RefreshDueButtons();
}

void GiftPackagePanel::ButtonCollect() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || !IsDue()) return;
  // The coins and the day they were paid on land together: a gift paid is a gift taken.
  engine::PrefsAction action;
  gm->UpdateCoin(giftCoins);
  gm->SetDailyGiftDayAsToday();
  // Must precede Hide, which makes the menu ask IsDue again: still true, it would leave the gift
  // button up.
  due_ = false;
  Hide();
}

void RegisterGiftPackagePanel() {
  engine::TypeRegistry::Get()
      .Register<GiftPackagePanel>("GiftPackagePanel")
      .Field("giftCoins", &GiftPackagePanel::giftCoins)
      .Field("giftLabel", &GiftPackagePanel::giftLabel)
      .Method("Show", &GiftPackagePanel::Show)
      .Method("Hide", &GiftPackagePanel::Hide)
      .Method("ButtonClose", &GiftPackagePanel::ButtonClose)
      .Method("ButtonCollect", &GiftPackagePanel::ButtonCollect);
}

}  // namespace pinflick
