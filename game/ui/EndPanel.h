// EndPanel: the end of a level, won or failed. It credits the level's coins, records the stars
// (never lowering a better record), unlocks the next level, reports the first completion of
// levels 1 to 5 and every fifth level to analytics, and leads on: replay, next level, home, or
// the level's coins once more for a rewarded video.
#pragma once

#include "game/ui/BasePanel.h"

#include <vector>

namespace engine {
class Label;
}

namespace pinflick {

class CoinFlight;
class Confetti;

class EndPanel : public BasePanel {
 public:
  // Set in the scene.
  engine::Ref<engine::Label> panelTitle;
  std::vector<engine::Ref<engine::GameObject>> starObjs;  // first star first; each may pop by a TweenScale
  engine::Ref<engine::GameObject> nextButtonLock;
  engine::Ref<engine::GameObject> nextButtonUnLock;
  // The ways on are laid out for the outcome: after a win next is the main button and replay a
  // small one; after a loss replay is the main one and next a small one, in its locked look while
  // the next level is locked. Optional; the small next button has looks of its own.
  std::vector<engine::Ref<engine::GameObject>> wonButtons;
  std::vector<engine::Ref<engine::GameObject>> lostButtons;
  engine::Ref<engine::GameObject> smallNextLock;
  engine::Ref<engine::GameObject> smallNextUnLock;
  engine::Ref<engine::Label> coinLabel;
  engine::Ref<engine::Label> scoreLabel;
  engine::AssetRef starChime;  // sounds as each earned star lands; none when unset
  // The coins credited fly from `coinIcon` to the coin pill; three stars throw confetti. Each
  // optional.
  engine::Ref<engine::GameObject> coinIcon;
  engine::Ref<CoinFlight> coinFlight;
  engine::Ref<Confetti> confetti;
  // The last Show's outcome.
  bool levelSuccess = false;
  int levelStarNum = 0;
  int levelId = 0;
  bool showNextlevel = false;

  static constexpr float kStarInterval = 0.25f;   // s between the earned stars' pops
  static constexpr float kStarLands = 0.15f;      // s from a star's pop to its full size
  static constexpr float kCoinsFlyAfter = 0.45f;  // s after the panel opens: it has settled

  using BasePanel::Show;
  // Opens the panel on the outcome of the level in play; called by the GameManager only.
  void Show(bool success, bool direct);
  void Hide(bool direct) override { BasePanel::Hide(direct); }

  void ButtonRepeatGame();
  void ButtonNextGame();
  void ButtonHome();
  void ButtonAds();
  // The double-coins video was watched to its end.
  void PlayAdsSuccess();

 private:
  void RecordWin();
  void ShowStars();
  // Credits `coins` to the balance, flying them to the coin pill after `delay` s.
  void CreditCoins(int coins, float delay);
  void SetNextButton();
  void LayOutButtons();
  void PlayLevel();
};

void RegisterEndPanel();

}  // namespace pinflick
