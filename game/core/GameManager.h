// GameManager: the controller of the game scene. It loads the current level from the catalogue,
// starts and resets it, counts the balls through the level, decides after every shot whether the
// level is won, lost or open to a revive, pays coins into the balance, picks a random visual
// style, and holds the references through which the panels reach each other.
#pragma once

#include "game/core/TarvoGameManager.h"
#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Label;
}

namespace pinflick {

class LevelConfig;
class MenuPanel;
class GamePanel;
class EndPanel;
class LevelPanel;
class CharacterPanel;
class RevivePanel;
class SettingPanel;
class ShooterPoint;

class GameManager : public TarvoGameManager {
 public:
  static inline engine::Ref<GameManager> Instance;
  static inline int currentLevel = 0;
  static inline std::string currentCharId = "001";

  // "CurrentLevel" (1 when absent) and "CurrentCharId" ("001" when absent); written and saved. A
  // new ball id also dresses the launch spot of the level in play.
  static int CurrentLevel();
  static void SetCurrentLevel(int level);
  static std::string CurrentCharId();
  static void SetCurrentCharId(const std::string& id);

  // Set in the scene file.
  bool mIsEditor = false;
  GameStyle gameStyle = GameStyle::StyleGreen;
  engine::Ref<MenuPanel> menuPanel;
  engine::Ref<GamePanel> gamePanel;
  engine::Ref<EndPanel> endPanel;
  engine::Ref<LevelPanel> levelPanel;
  engine::Ref<CharacterPanel> characterPanel;
  engine::Ref<RevivePanel> revivePanel;
  engine::Ref<SettingPanel> settingPanel;
  bool isReviveShow = false;
  bool hasRevive = false;
  bool hasUseCamera = false;
  engine::Ref<engine::GameObject> levelAnchor;
  engine::Ref<engine::GameObject> groundObj;
  engine::Ref<engine::Label> coinLabel;
  std::vector<engine::Ref<engine::GameObject>> styleLights;  // index = GameStyle
  std::vector<engine::AssetRef> styleMaterial;               // index = GameStyle
  // The surroundings of each style (the backdrop beyond the lane's end, the floor around it),
  // shown with their style; index = GameStyle.
  std::vector<engine::Ref<engine::GameObject>> styleDecor;
  // Every level in this style instead of a random one (`--style`, for pictures and tests); the
  // random source is drawn from all the same, so that the rest of a run does not change.
  static inline std::optional<GameStyle> forcedStyle;
  bool mCanShootBall = false;
  // From the start button until the launch gate first opens (half a second): the ball already
  // sits on the launch spot, and a pull made meanwhile is launched as the gate opens.
  bool mLevelStarting = false;
  int mGameScore = 0;
  engine::Ref<LevelConfig> currentLevelConfig;

  void Awake() override;
  void Start() override;

  void StartGame();
  void GameReset();
  void LoadLevel();
  void SwitchStyle();
  void UpdateCoin(int addCoin);
  void ShowLevelWorld(bool visible);
  void ReduceBallNum();
  void AddBallNum(int num);
  int GetLeftBallNum();
  void DestoryIsDownBowling();
  bool CheckIfGameOver();
  void GameRevive();
  void ReviveOK();
  void ReviveCancel();

  // The level is won: state, HUD and end panel. Shared by the after-shot check and the win found
  // when the last pin is removed between shots.
  void EndLevelWon();
  void EndLevelLost();

  // The launch spot of the level in play, or null.
  ShooterPoint* LaunchSpot() const;

 private:
  LevelConfig* FindPlacedLevel() const;
};

void RegisterGameManager();

}  // namespace pinflick
