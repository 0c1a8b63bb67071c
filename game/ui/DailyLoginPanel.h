// DailyLoginPanel: the prize wheel's panel, over the menu. The first spin is free, and then one
// every 6 hours on the independent clock. A free spin is recorded and the drawn segment's coins
// are credited (and saved) as the wheel starts, so quitting mid-spin loses nothing; the coin
// display and the "+N" follow only when the wheel stops. While no spin is due the spin button
// shows its locked look with the time to the next one. Close does nothing while the wheel turns.
#pragma once

#include "game/ui/Screen.h"
#include "engine/core/component.h"
#include "engine/device/date_time.h"

#include <string>
#include <vector>

namespace engine {
class Label;
}

namespace pinflick {

class TarvoGameManager;
class TheLuckyRoller;

class DailyLoginPanel : public engine::Component, public Screen {
 public:
  static constexpr double kFreeSpinHours = 6.0;

  engine::Ref<TheLuckyRoller> theLuckyRoller;
  engine::Ref<engine::Label> gachaTimeTip;       // "Next free spin in 5h 59m"
  engine::Ref<engine::GameObject> unlockAnchor;  // the spin button's look while a spin is due
  engine::Ref<engine::GameObject> lockAnchor;    // ... and while none is
  engine::Ref<engine::GameObject> adsAnchor;
  std::vector<engine::Ref<engine::GameObject>> effects;
  // Coins of each segment, in segment order: the rarer the segment, the more it pays.
  std::vector<int> segmentCoins{500, 50, 250, 20, 100, 10, 200, 30};
  engine::Ref<engine::Label> wonLabel;  // "+N" once the wheel stops

  void OnEnable() override;
  void OnDisable() override;

  void Show();
  void Hide();
  void ButtonRunRoller();
  // A rewarded video paid for a spin.
  void PlayAdsSuccess();
  void ButtonClose();
  void ResultCallback(int randIndex, bool isByAds);

  // A free spin is due: none was ever counted, or the last was at least 6 hours ago. Asking
  // before the first spin does not start the clock.
  static bool FreeSpinDue(TarvoGameManager& gm);
  // "Next free spin in 5h 59m", "... in 59m" below an hour: the time left in whole minutes,
  // rounded down, and never less than "1m" while any is left.
  static std::string NextSpinText(engine::TimeSpan left);
  int CoinsOf(int segment) const;

 private:
  void Spin(bool isByAds);
  void RefreshSpinButton();
  void SetEffectsShown(bool shown);
};

void RegisterDailyLoginPanel();

}  // namespace pinflick
