/*
 * Gives panels their common opening and closing. Show activates the object, restarts the entry
 * tweens and starts a repeating refresh of the video buttons; Hide deactivates it and ends that
 * refresh.
 */
#include "game/ui/BasePanel.h"

#include "engine/data/registry.h"
#include "game/services/SDKManager.h"

namespace pinflick {

namespace {

constexpr engine::Color kVideoReady{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color kNoVideo{0.35f, 0.35f, 0.35f, 1.0f};

void Replay(engine::Tween& tween) {
  // A tween is either of these or neither; other kinds are only enabled and reset, with no
  // transform value put back.
  if (auto* p = dynamic_cast<engine::TweenPosition*>(&tween)) p->transform().SetLocalPosition(p->from);
  if (auto* s = dynamic_cast<engine::TweenScale*>(&tween)) s->transform().SetLocalScale(s->from);
  tween.SetEnabled(true);
  tween.ResetToBeginning();
}

}  // namespace

void BasePanel::Show(bool) {
  gameObject().SetActive(true);
  for (auto& tween : commonTweens) {
    if (tween) Replay(*tween);
  }
  // Cancelled first: showing a panel that is already showing keeps a single refresh.
  CancelInvoke("UpdateBtnAdsBgByAds");
  // The name is the key by which both Show and Hide cancel the refresh, so the strings must stay
  // identical.
  InvokeRepeating("UpdateBtnAdsBgByAds", 0.0f, 1.0f, [this] { UpdateBtnAdsBgByAds(); });
}

void BasePanel::Hide(bool) {
  gameObject().SetActive(false);
  CancelInvoke("UpdateBtnAdsBgByAds");
}

void BasePanel::UpdateBtnAdsBgByAds() {
  // Asked once per pass, so that all buttons of the panel show the same answer.
  const bool ready = SDKManager::Instance().CanPlayVideoAd();
  for (auto& b : buttonAdsUI) {
    if (b.buttonAdsBg) b.buttonAdsBg->color = ready ? kVideoReady : kNoVideo;
    if (b.buttonAdsBgAnim) b.buttonAdsBgAnim->SetActive(ready);
  }
}

void RegisterBasePanel() {
  engine::TypeRegistry::Get()
      .Register<BasePanel>("BasePanel")
      .Field("commonTweens", &BasePanel::commonTweens)
      .Field("buttonAdsUI", &BasePanel::buttonAdsUI);
}

}  // namespace pinflick
