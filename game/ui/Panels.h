// The game's screens. Each is a BasePanel on its own scene object; they reach each other through
// the GameManager's references. Their widgets and layouts come with the screens themselves.
#pragma once

#include "game/ui/BasePanel.h"

namespace engine {
class Label;
}

namespace pinflick {

class MenuPanel : public BasePanel {
 public:
  void Show(bool direct) override { BasePanel::Show(direct); }
  void Hide(bool direct) override { BasePanel::Hide(direct); }
  // Plays the level that is already loaded.
  void ButtonStartGame();
};

class SettingPanel : public BasePanel {
 public:
  void Show(bool direct) override { BasePanel::Show(direct); }
  void Hide(bool direct) override { BasePanel::Hide(direct); }
};

class GamePanel : public BasePanel {
 public:
  engine::Ref<engine::Label> ballNumLabel;
  engine::Ref<engine::Label> levelLabel;

  void Show(bool direct) override;
  void Hide(bool direct) override { BasePanel::Hide(direct); }
  void UpdateLeftBallNum(int num);
};

class EndPanel : public BasePanel {
 public:
  bool isSuccess = false;

  void Show(bool success, bool direct);
  void Hide(bool direct) override { BasePanel::Hide(direct); }
};

class RevivePanel : public BasePanel {
 public:
  void Show(bool direct) override { BasePanel::Show(direct); }
  void Hide(bool direct) override { BasePanel::Hide(direct); }
};

class LevelPanel : public BasePanel {
 public:
  void Show(bool direct) override { BasePanel::Show(direct); }
  void Hide(bool direct) override { BasePanel::Hide(direct); }
};

class CharacterPanel : public BasePanel {
 public:
  void Show(bool direct) override { BasePanel::Show(direct); }
  void Hide(bool direct) override { BasePanel::Hide(direct); }
};

// Registers the panel types with the component registry.
void RegisterUiTypes();

}  // namespace pinflick
