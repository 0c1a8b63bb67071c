// SettingPanel: the sound and vibration switches (each stored and saved at once), two language
// arrows that only buzz, a rank button that does nothing yet, and the links to the terms of
// service and the privacy policy, whose addresses are build settings ("termsUrl", "privacyUrl"
// in content/settings.json). The level's 3D content is hidden while the panel is open.
#pragma once

#include "game/ui/BasePanel.h"

#include <string>

namespace pinflick {

class SettingPanel : public BasePanel {
 public:
  // Each is active while its state holds: Lock while off, UnLock while on.
  engine::Ref<engine::GameObject> SoundLockIcon;
  engine::Ref<engine::GameObject> SoundUnLockIcon;
  engine::Ref<engine::GameObject> VibrateLockIcon;
  engine::Ref<engine::GameObject> VibrateUnLockIcon;

  static constexpr float kRumbleStrength = 0.5f;
  static constexpr int kRumbleMilliseconds = 80;

  void Show(bool direct) override;
  void Hide(bool direct) override;

  void UpdateSetting();
  void ButtonClose();
  void ButtonSound();
  void ButtonVibrate();
  void ButtonLanguageLeft();
  void ButtonLanguageRight();
  void ButtonRank();
  void BtnTermsOfService();
  void BtnPrivacyPolicy();

 private:
  void SetSoundIcons();
  void SetVibrateIcons();
};

void RegisterSettingPanel();

}  // namespace pinflick
