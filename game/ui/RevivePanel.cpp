/*
 * Carries the player's answer to the revive offer over to the GameManager. The revive button only
 * starts the video and leaves the panel open; ReviveOK and BtnSkip then each hide the panel before
 * they tell the GameManager to play on or to give up. OnDisable clears isReviveShow.
 */
#include "game/ui/RevivePanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "game/services/SDKManager.h"

namespace pinflick {

void RevivePanel::Show(bool direct) {
  BasePanel::Show(direct);
  gameObject().SetActive(true);
}

void RevivePanel::Hide(bool direct) {
  BasePanel::Hide(direct);
  gameObject().SetActive(false);
}

void RevivePanel::OnDisable() {
  if (GameManager* gm = GameManager::Instance.get()) gm->isReviveShow = false;
}

void RevivePanel::BtnRevive() {
  SDKManager::Instance().AnalyticsGameEvent("AdsToRevive");
  SDKManager::Instance().PlayVideoAd(SDKManager::kAdRevive);
}

// The PrefsAction is declared before Hide and the GameManager call, so that it spans whatever they
// store.
void RevivePanel::ReviveOK() {
  SDKManager::Instance().AnalyticsGameEvent("AdsToReviveOK");
  engine::PrefsAction action;
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get()) gm->ReviveOK();
}

void RevivePanel::BtnSkip() {
  engine::PrefsAction action;
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get()) gm->ReviveCancel();
}

// A video without success takes the same way out as a press on Skip.
void RevivePanel::ReviceCancel() { BtnSkip(); }

void RegisterRevivePanel() {
  engine::TypeRegistry::Get()
      .Register<RevivePanel>("RevivePanel")
      .Base<BasePanel>()
      .Method("BtnRevive", &RevivePanel::BtnRevive)
      .Method("BtnSkip", &RevivePanel::BtnSkip);
}

}  // namespace pinflick
