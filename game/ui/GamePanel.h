// GamePanel: the display while a level is played: the balls left ("x3"), the level ("level 7")
// and the camera button, whose hint animation plays on levels that want the player to use it,
// until the button is first held.
#pragma once

#include "game/ui/BasePanel.h"

#include <vector>

namespace engine {
class Label;
}

namespace pinflick {

class GamePanel : public BasePanel {
 public:
  engine::Ref<engine::Label> leftBallNum;
  engine::Ref<engine::Label> levelNum;
  engine::Ref<engine::GameObject> cameraButton;  // its tweens are the hint animation
  // Put away for as long as the HUD is up: the coin counter, whose corner the pause button takes.
  std::vector<engine::Ref<engine::GameObject>> hiddenWhileShown;

  void OnEnable() override { ShowOthers(false); }
  void OnDisable() override { ShowOthers(true); }

  void Show(bool direct) override;
  void Hide(bool direct) override { BasePanel::Hide(direct); }

  void UpdateLeftBallNum(int num);
  // Plays or stops the camera button's hint; stopped, the button rests at scale 1.
  void OnEnableCameraAnim(bool anim);

 private:
  void ShowOthers(bool visible);
};

void RegisterGamePanel();

}  // namespace pinflick
