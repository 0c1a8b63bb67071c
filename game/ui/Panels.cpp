/*
 * Runs the screens' registrations in one fixed order: BasePanel precedes PagedGridPanel and
 * MenuPanel, and PagedGridPanel precedes LevelPanel, because each of these names its base type as
 * it registers.
 */
#include "game/ui/Panels.h"

namespace pinflick {

void RegisterUiTypes() {
  RegisterBasePanel();
  RegisterPagedGridPanel();
  RegisterMenuPanel();
  RegisterSettingPanel();
  RegisterGamePanel();
  RegisterOnAreaPress();
  RegisterPausePanel();
  RegisterCoinFlight();
  RegisterConfetti();
  RegisterEndPanel();
  RegisterRevivePanel();
  RegisterLevelPanel();
  RegisterUILevelItem();
  RegisterCharacterPanel();
  RegisterUICharacterItem();
  RegisterSwitchPanel();
  RegisterMyTweenPostion();
  RegisterTheLuckyRoller();
  RegisterDailyLoginPanel();
  RegisterGiftPackagePanel();
  RegisterPlayHints();
}

}  // namespace pinflick
