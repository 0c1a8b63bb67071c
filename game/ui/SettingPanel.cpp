/*
 * Shows and flips the sound and vibration switches and opens the two legal links. The state lives
 * in the static flags of TarvoGameManager, not in the panel: a switch flips its flag, stores and
 * saves it, then redraws its own pair of icons from the flag. Show and Hide also take the level's
 * 3D content away and bring it back, so each opening needs its matching Hide.
 */
#include "game/ui/SettingPanel.h"

#include "game/core/GameManager.h"
#include "engine/audio/listener.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/device/haptics.h"
#include "engine/device/url.h"
#include "engine/store/player_prefs.h"
#include "game/services/BuildSettings.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiSupport.h"

namespace pinflick {

namespace {

void ShowLevelWorld(bool visible) {
  if (GameManager* gm = GameManager::Instance.get()) gm->ShowLevelWorld(visible);
}

// An address left empty in the settings makes the button do nothing, without a warning; the log
// line is for an address that the device failed to open.
void OpenAddress(const std::string& address) {
  if (address.empty()) return;
  if (!engine::OpenUrl(address)) engine::log::Warn("could not open {}", address);
}

}  // namespace

void SettingPanel::Show(bool direct) {
  BasePanel::Show(direct);
  gameObject().SetActive(true);
  ShowLevelWorld(false);
  UpdateSetting();
}

void SettingPanel::Hide(bool direct) {
  BasePanel::Hide(direct);
  gameObject().SetActive(false);
  ShowLevelWorld(true);
}

// Show runs this on each opening, so the icons match the flags even if these changed while the
// panel was closed.
void SettingPanel::UpdateSetting() {
  SetSoundIcons();
  SetVibrateIcons();
}

// The sound flag is stored inverted: SoundOff true shows the lock icon, whereas for vibration it
// is Vibrate false that does.
void SettingPanel::SetSoundIcons() {
  ui::SetShown(SoundLockIcon, TarvoGameManager::SoundOff);
  ui::SetShown(SoundUnLockIcon, !TarvoGameManager::SoundOff);
}

void SettingPanel::SetVibrateIcons() {
  ui::SetShown(VibrateLockIcon, !TarvoGameManager::Vibrate);
  ui::SetShown(VibrateUnLockIcon, TarvoGameManager::Vibrate);
}

// Hide runs first and brings the level's content back; then the menu opens, if there is one.
void SettingPanel::ButtonClose() {
  Hide(false);
  if (GameManager* gm = GameManager::Instance.get(); gm && gm->menuPanel) gm->menuPanel->Show(false);
}

void SettingPanel::ButtonSound() {
  TarvoGameManager::SoundOff = !TarvoGameManager::SoundOff;
  engine::PlayerPrefs::SetInt("SoundOff", TarvoGameManager::SoundOff ? 1 : 0);
  engine::PlayerPrefs::Save();
  // The new setting takes effect at once through the listener's volume, which is either 0 or 1, so
  // a volume set elsewhere is overwritten here.
  engine::AudioListener::volume = TarvoGameManager::SoundOff ? 0.0f : 1.0f;
  SetSoundIcons();
}

void SettingPanel::ButtonVibrate() {
  TarvoGameManager::Vibrate = !TarvoGameManager::Vibrate;
  engine::PlayerPrefs::SetInt("Vibrate", TarvoGameManager::Vibrate ? 1 : 0);
  engine::PlayerPrefs::Save();
  SetVibrateIcons();
  // The player feels what they switched on.
  if (TarvoGameManager::Vibrate) engine::Rumble(kRumbleStrength, kRumbleMilliseconds);
}

void SettingPanel::ButtonLanguageLeft() { ui::Refuse(); }
void SettingPanel::ButtonLanguageRight() { ui::Refuse(); }
void SettingPanel::ButtonRank() {}
void SettingPanel::BtnTermsOfService() { OpenAddress(BuildSettings::Current().termsUrl); }
void SettingPanel::BtnPrivacyPolicy() { OpenAddress(BuildSettings::Current().privacyUrl); }

void RegisterSettingPanel() {
  engine::TypeRegistry::Get()
      .Register<SettingPanel>("SettingPanel")
      .Base<BasePanel>()
      .Field("SoundLockIcon", &SettingPanel::SoundLockIcon)
      .Field("SoundUnLockIcon", &SettingPanel::SoundUnLockIcon)
      .Field("VibrateLockIcon", &SettingPanel::VibrateLockIcon)
      .Field("VibrateUnLockIcon", &SettingPanel::VibrateUnLockIcon)
      .Method("ButtonClose", &SettingPanel::ButtonClose)
      .Method("ButtonSound", &SettingPanel::ButtonSound)
      .Method("ButtonVibrate", &SettingPanel::ButtonVibrate)
      .Method("ButtonLanguageLeft", &SettingPanel::ButtonLanguageLeft)
      .Method("ButtonLanguageRight", &SettingPanel::ButtonLanguageRight)
      .Method("ButtonRank", &SettingPanel::ButtonRank)
      .Method("BtnTermsOfService", &SettingPanel::BtnTermsOfService)
      .Method("BtnPrivacyPolicy", &SettingPanel::BtnPrivacyPolicy);
}

}  // namespace pinflick
