// TarvoGameManager: what the whole game shares. The coin balance and its stored mirror, the
// sound, battery and vibration flags, the time of the last finished advert, the game state, and
// two clocks kept in the store: a once-a-day gift check and the time since the last free spin,
// measured on a clock the player cannot move by changing the device's clock.
//
// The static members live for the whole run; the instance members belong to the one GameManager.
#pragma once

#include "game/core/GameTypes.h"
#include "engine/core/component.h"
#include "engine/device/date_time.h"

#include <functional>
#include <string>

namespace pinflick {

class TarvoGameManager : public engine::Component {
 public:
  // Statics, in declared order.
  static inline int coin = 0;
  static inline int gold = 0;
  static inline int mGachaGold = 200;
  static inline bool SoundOff = false;
  static inline bool BatterySave = false;
  static inline bool Vibrate = true;
  static inline int GameTimes = 0;
  static inline int GameAdsTimes = 0;
  static inline float MinTimeToAllowNewAd = 300.0f;  // s of game time between an advert's end and an interstitial
  static inline float _timeLastAdFinished = 0.0f;    // game time (s) at which the last advert finished

  // "Coin": read from the store on every read; written and saved on every write.
  static int Coin();
  static void SetCoin(int value);
  // The balance after `change` coins (won, or spent when negative): held at the int's limits
  // rather than wrapping, so a rich player's win never turns the balance negative.
  static int CoinAfter(int change);
  static int Gold();
  static void SetGold(int value);
  static float TimeLastAdFinished() { return _timeLastAdFinished; }
  static void SetTimeLastAdFinished(float t) { _timeLastAdFinished = t; }

  E_GameState mGameState = E_GameState::ReadyGame;
  bool showDailyLogin = false;
  std::string lastFreeSpinDate = "NULLDATE";

  // True when a daily gift is due; answers at most once per object.
  bool CheckDailyGift();
  // Stores today (local date, the short date CheckDailyGift reads) as the day the gift was taken.
  void SetDailyGiftDayAsToday();
  // Time since the last free spin: on the device's boot clock while the device has not restarted
  // since, else by the date and time.
  engine::TimeSpan GetTimeToLastSpin();
  // Counts one free spin and records now as its moment.
  void SetLastFreeSpinDateAsNow();
  // Now, in UTC, from the independent clock; the device's UTC time when that clock fails.
  engine::UtcTime getNowTime();
  // `t`, or zero (and the stored moment reset to now) when `t` shows a moment in the future.
  engine::TimeSpan ClampTimeSpan(engine::TimeSpan t);
  // Stores `moment` as the last free spin's, with the boot clock's reading beside it, and saves.
  void StoreFreeSpinMoment(engine::UtcTime moment);
  // Waits `dtime` seconds of game time, then calls `callback`; start it with StartRoutine.
  engine::Routine DelayActoin(float dtime, std::function<void()> callback);
};

}  // namespace pinflick
