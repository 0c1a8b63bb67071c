/*
 * Runs the prize wheel's panel: it decides whether a free spin is due, starts the wheel, credits
 * the prize and shows the result. Free and video spins meet in Spin, which credits the coins at
 * once; the wheel's callback, subscribed while the panel is enabled, later reveals them in
 * ResultCallback. RefreshSpinButton derives the button's look and the countdown afresh from the
 * clock and the wheel, so it can be called at any time.
 */
#include "game/ui/DailyLoginPanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/TheLuckyRoller.h"
#include "game/ui/UiSupport.h"

#include <algorithm>
#include <cmath>

namespace pinflick {

namespace {

constexpr double kFreeSpinSeconds = DailyLoginPanel::kFreeSpinHours * 3600.0;

}  // namespace

bool DailyLoginPanel::FreeSpinDue(TarvoGameManager& gm) {
  // The count is tested first, so the time of the last spin is not asked for until a spin has been
  // counted.
  const std::string spins = engine::PlayerPrefs::GetString("TotalSpinsCount", "0");
  if (spins.empty() || spins == "0") return true;
  return gm.GetTimeToLastSpin().TotalSeconds() >= kFreeSpinSeconds;
}

// 270 minutes give "4h 30m", 60 give "1h 0m" and 59.9 give "59m"; half a minute would floor to 0
// and is raised to "1m".
std::string DailyLoginPanel::NextSpinText(engine::TimeSpan left) {
  const long long minutes = std::max(1LL, static_cast<long long>(std::floor(left.TotalMinutes())));
  const std::string m = std::to_string(minutes % 60) + "m";
  return "Next free spin in " + (minutes < 60 ? m : std::to_string(minutes / 60) + "h " + m);
}

// A segment outside the list pays 0, so a list shorter than the wheel is allowed.
int DailyLoginPanel::CoinsOf(int segment) const {
  return segment >= 0 && segment < static_cast<int>(segmentCoins.size()) ? segmentCoins[segment] : 0;
}

void DailyLoginPanel::OnEnable() {
  if (theLuckyRoller) {
    // Registered under `this`, the key OnDisable uses to remove it.
    theLuckyRoller->resultCallback.Add(this, [this](int index, bool byAds) { ResultCallback(index, byAds); });
  }
}

void DailyLoginPanel::OnDisable() {
  if (theLuckyRoller) theLuckyRoller->resultCallback.Remove(this);
}

void DailyLoginPanel::Show() {
  gameObject().SetActive(true);
  SetEffectsShown(false);
  if (wonLabel) wonLabel->gameObject().SetActive(false);
  // Called directly because the repeating call first comes after a second.
  RefreshSpinButton();
  // The time to the next free spin counts down while the panel is open.
  CancelInvoke("RefreshSpinButton");
  InvokeRepeating("RefreshSpinButton", 1.0f, 1.0f, [this] { RefreshSpinButton(); });
}

void DailyLoginPanel::Hide() {
  gameObject().SetActive(false);
  CancelInvoke("RefreshSpinButton");
  // The menu's due marks may be out of date after a spin made here.
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->menuPanel) gm->menuPanel->RefreshDueButtons();
}

void DailyLoginPanel::ButtonRunRoller() {
  if (!theLuckyRoller || theLuckyRoller->IsRolling()) return;
  GameManager* gm = GameManager::Instance.get();
  if (!gm || !FreeSpinDue(*gm)) {
    ui::Refuse();
    return;
  }
  // The spin is counted and paid in one commit.
  engine::PrefsAction action;
  gm->SetLastFreeSpinDateAsNow();
  Spin(false);
}

// Unlike ButtonRunRoller, this neither asks whether a free spin is due nor moves the date of the
// last one, so a video spin leaves the free one's wait as it was.
void DailyLoginPanel::PlayAdsSuccess() {
  if (theLuckyRoller && !theLuckyRoller->IsRolling()) Spin(true);
}

// Callers must have checked that the wheel exists and is at rest.
void DailyLoginPanel::Spin(bool isByAds) {
  // Has to come before the credit, which reads the randIndex of this spin.
  theLuckyRoller->StartMove(isByAds);
  // Credited now and saved; shown when the wheel stops.
  TarvoGameManager::SetCoin(TarvoGameManager::CoinAfter(CoinsOf(theLuckyRoller->randIndex)));
  if (wonLabel) wonLabel->gameObject().SetActive(false);
  RefreshSpinButton();
}

void DailyLoginPanel::ButtonClose() {
  if (theLuckyRoller && theLuckyRoller->IsRolling()) return;
  Hide();
}

void DailyLoginPanel::ResultCallback(int randIndex, bool) {
  SetEffectsShown(false);
  // Adds nothing, since Spin has already credited the prize; it only brings the coin display up to
  // date.
  if (GameManager* gm = GameManager::Instance.get()) gm->UpdateCoin(0);
  if (wonLabel) {
    wonLabel->text = "+" + std::to_string(CoinsOf(randIndex));
    wonLabel->gameObject().SetActive(true);
    // The pop may have played for an earlier prize, so it is enabled and rewound to play again.
    if (auto* pop = wonLabel->gameObject().GetComponent<engine::TweenScale>()) {
      pop->SetEnabled(true);
      pop->ResetToBeginning();
    }
  }
  RefreshSpinButton();
}

void DailyLoginPanel::RefreshSpinButton() {
  GameManager* gm = GameManager::Instance.get();
  const bool rolling = theLuckyRoller && theLuckyRoller->IsRolling();
  const bool due = gm && FreeSpinDue(*gm);
  // The two conditions are exact opposites, so one look shows at a time. A turning wheel locks the
  // button even when a free spin is due, as it can be during a video spin.
  ui::SetShown(unlockAnchor, due && !rolling);
  ui::SetShown(lockAnchor, !due || rolling);
  if (!gachaTimeTip) return;
  if (due) {
    gachaTimeTip->text.clear();
    return;
  }
  const double left = kFreeSpinSeconds - gm->GetTimeToLastSpin().TotalSeconds();
  gachaTimeTip->text = NextSpinText(engine::TimeSpan::FromSeconds(left));
}

void DailyLoginPanel::SetEffectsShown(bool shown) {
  for (auto& effect : effects) ui::SetShown(effect, shown);
}

void RegisterDailyLoginPanel() {
  engine::TypeRegistry::Get()
      .Register<DailyLoginPanel>("DailyLoginPanel")
      .Field("theLuckyRoller", &DailyLoginPanel::theLuckyRoller)
      .Field("gachaTimeTip", &DailyLoginPanel::gachaTimeTip)
      .Field("unlockAnchor", &DailyLoginPanel::unlockAnchor)
      .Field("lockAnchor", &DailyLoginPanel::lockAnchor)
      .Field("adsAnchor", &DailyLoginPanel::adsAnchor)
      .Field("effects", &DailyLoginPanel::effects)
      .Field("segmentCoins", &DailyLoginPanel::segmentCoins)
      .Field("wonLabel", &DailyLoginPanel::wonLabel)
      .Method("Show", &DailyLoginPanel::Show)
      .Method("Hide", &DailyLoginPanel::Hide)
      .Method("ButtonRunRoller", &DailyLoginPanel::ButtonRunRoller)
      .Method("ButtonClose", &DailyLoginPanel::ButtonClose);
}

}  // namespace pinflick
