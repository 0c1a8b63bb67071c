#include "game/ui/BasePanel.h"

#include "engine/core/game_object.h"
#include "engine/data/registry.h"
#include "engine/ui/widget.h"
#include "game/services/SDKManager.h"

namespace pinflick {

void BasePanel::Show(bool) {
  gameObject().SetActive(true);
  CancelInvoke("UpdateBtnAdsBgByAds");
  InvokeRepeating("UpdateBtnAdsBgByAds", 0.0f, 1.0f, [this] { UpdateBtnAdsBgByAds(); });
}

void BasePanel::Hide(bool) {
  gameObject().SetActive(false);
  CancelInvoke("UpdateBtnAdsBgByAds");
}

void BasePanel::UpdateBtnAdsBgByAds() {
  const bool ready = SDKManager::Instance().CanPlayVideoAd();
  for (auto& b : buttonAdsUI) {
    if (b.buttonAdsBg) b.buttonAdsBg->color = ready ? engine::Color{1, 1, 1, 1} : engine::Color{0.35f, 0.35f, 0.35f, 1};
    if (b.buttonAdsBgAnim) b.buttonAdsBgAnim->SetActive(ready);
  }
}

void RegisterBasePanel() {
  engine::TypeRegistry::Get().Register<BasePanel>("BasePanel").Field("buttonAdsUI", &BasePanel::buttonAdsUI);
}

}  // namespace pinflick
