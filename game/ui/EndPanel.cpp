/*
 * Closes a round: it shows the result, pays the coins, records stars and unlocks, and leads on to
 * a replay, the next level or the menu. Show works out the round's state (levelId, levelStarNum,
 * levelSuccess) that the later steps and the buttons read. Coins go through CreditCoins both for
 * the round and for the video reward, so the flight to the coin pill and the balance stay in step.
 * The game's score is needed until a button resets the game, since the video reward pays it out a
 * second time.
 */
#include "game/ui/EndPanel.h"

#include "game/core/DataManager.h"
#include "game/core/DelayActoin.h"
#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/playfield/LevelConfig.h"
#include "game/services/SDKManager.h"
#include "game/ui/CoinFlight.h"
#include "game/ui/Confetti.h"
#include "game/ui/GamePanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiSupport.h"

#include <string>

namespace pinflick {

namespace {

constexpr int kAlwaysThreeStarsLevel = 80;
constexpr float kHomeAfterDoubleCoins = 0.3f;  // s

void SetLabel(const engine::Ref<engine::Label>& label, const std::string& text) {
  if (label) label->text = text;
}

// The last level has no successor, so it reports false without asking the data.
bool NextLevelUnlocked(int levelId) {
  DataManager* data = DataManager::Instance.get();
  return levelId < DataManager::MaxLevelIndex && data && data->IsLevelUnLockById(ThreeDigitId(levelId + 1));
}

}  // namespace

void EndPanel::Show(bool success, bool) {
  // The level's coins, its stars and the next level's unlock land in one commit.
  engine::PrefsAction action;
  BasePanel::Show(false);
  levelSuccess = success;
  // The panel is reused, so the stars of an earlier round are cleared before ShowStars lights the
  // new ones.
  for (auto& star : starObjs) {
    if (star) star->SetActive(false);
  }
  GameManager* gm = GameManager::Instance.get();
  LevelConfig* level = gm ? gm->currentLevelConfig.get() : nullptr;
  // One star for finishing and one for each ball left: 2 balls left give 3 stars, none gives 1.
  // Without a level it is 1.
  levelStarNum = (level ? level->GetLeftBallNum() : 0) + 1;
  levelId = level ? ui::ParseInt(level->levelId) : 0;
  const int score = gm ? gm->mGameScore : 0;
  SetLabel(coinLabel, std::to_string(score));
  // Shown only, not credited: a score of 40 pays 40 coins and reads as 85 here.
  SetLabel(scoreLabel, std::to_string(score * 2 + 5));
  // Paid for a lost round too, so it stands outside the success branch.
  CreditCoins(score, kCoinsFlyAfter);

  if (success) {
    SetLabel(panelTitle, "Completed!");
    if (panelTitle) panelTitle->color = ui::kSuccess;
    // Set before RecordWin and ShowStars, so the stored and the shown stars agree.
    if (levelId == kAlwaysThreeStarsLevel) levelStarNum = 3;
    ui::PlaySound(&SoundManager::levelWin);
    RecordWin();
    ShowStars();
  } else {
    SetLabel(panelTitle, "Failed!");
    if (panelTitle) panelTitle->color = ui::kDanger;
    ui::PlaySound(&SoundManager::levelFail);
  }
  // Must follow RecordWin, which may just have unlocked the level that this looks up.
  SetNextButton();
  LayOutButtons();
}

void EndPanel::RecordWin() {
  DataManager* data = DataManager::Instance.get();
  if (!data) return;
  const std::string id = ThreeDigitId(levelId);
  // Only a better result is written, so a weaker replay keeps the earlier stars.
  if (data->GetLevelStarById(id) < levelStarNum) data->SetLevelStarById(id, levelStarNum);
  if (levelId >= DataManager::MaxLevelIndex) return;
  const std::string next = ThreeDigitId(levelId + 1);
  // A replay of a level whose successor is already open stops here and sends no event.
  if (data->IsLevelUnLockById(next)) return;
  data->UnLockLevelById(next);
  // Only the completion that first opens the next level counts, for the first levels and every fifth.
  if (levelId < 6 || levelId % 5 == 0) SDKManager::Instance().AnalyticsGameEvent("CompleteLevel_" + id);
}

void EndPanel::CreditCoins(int coins, float delay) {
  GameManager* gm = GameManager::Instance.get();
  // Leaves before the flight starts, so the counter is not held for a credit that never comes.
  if (!gm) return;
  // The flight holds the pill's counter first, so that it counts up only as the coins land.
  if (coinFlight && coinIcon) coinFlight->Fly(*coinIcon, coins, delay);
  gm->UpdateCoin(coins);
}

void EndPanel::ShowStars() {
  // Counts the stars actually shown, not their slots, so an empty slot leaves no gap in the
  // timing.
  int popped = 0;
  for (size_t i = 0; i < starObjs.size() && static_cast<int>(i) < levelStarNum; ++i) {
    if (!starObjs[i]) continue;
    starObjs[i]->SetActive(true);
    const float delay = kStarInterval * static_cast<float>(popped);
    if (auto* pop = starObjs[i]->GetComponent<engine::TweenScale>()) {
      // Set before the rewind, so that this run of the pop uses it.
      pop->delay = delay;
      pop->SetEnabled(true);
      pop->ResetToBeginning();
    }
    // `popped` is captured by value, so each chime keeps its own volume: 0.8, 0.9, then 1.0.
    if (!starChime.empty()) {
      // The chime lands with the star as its pop reaches full size, each star a little louder.
      StartRoutine(DelayActoin(delay + kStarLands, [this, popped] {
        if (SoundManager* sounds = SoundManager::Instance.get())
          sounds->PlayOneShotSound(starChime, 0.8f + 0.1f * static_cast<float>(popped));
      }));
    }
    ++popped;
  }
  // A full set: confetti as the last star lands.
  constexpr int kFullSet = 3;
  // With three stars the last one starts two intervals in, and kStarLands later it is at full
  // size.
  if (popped >= kFullSet && confetti) confetti->Burst(kStarInterval * static_cast<float>(popped - 1) + kStarLands);
}

void EndPanel::SetNextButton() {
  // Kept in a member because ButtonNextGame decides by it later.
  showNextlevel = NextLevelUnlocked(levelId);
  if (nextButtonLock) nextButtonLock->SetActive(!showNextlevel);
  if (nextButtonUnLock) nextButtonUnLock->SetActive(showNextlevel);
  ui::SetShown(smallNextLock, !showNextlevel);
  ui::SetShown(smallNextUnLock, showNextlevel);
}

void EndPanel::LayOutButtons() {
  for (auto& button : wonButtons) ui::SetShown(button, levelSuccess);
  for (auto& button : lostButtons) ui::SetShown(button, !levelSuccess);
}

// Starts whichever level is current, so a caller that wants another one must set it first.
void EndPanel::PlayLevel() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  gm->GameReset();
  gm->StartGame();
  if (gm->gamePanel) gm->gamePanel->Show(false);
}

void EndPanel::ButtonRepeatGame() {
  Hide(false);
  PlayLevel();
}

void EndPanel::ButtonNextGame() {
  if (!showNextlevel) {
    ui::Refuse();
    return;
  }
  // Lives to the end of the method, so the new level and whatever starting it stores are saved
  // together.
  engine::PrefsAction action;
  Hide(false);
  GameManager::SetCurrentLevel(GameManager::CurrentLevel() + 1);
  PlayLevel();
}

// A lost round, or a win on the last level, keeps the current level. The level is set before the
// manager is looked up, so it is stored even without one.
void EndPanel::ButtonHome() {
  engine::PrefsAction action;
  Hide(false);
  // The next start from the menu plays the level after a won one.
  if (levelSuccess && levelId < DataManager::MaxLevelIndex)
    GameManager::SetCurrentLevel(GameManager::CurrentLevel() + 1);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  gm->GameReset();
  if (gm->menuPanel) gm->menuPanel->Show(false);
}

// Only asks for the video; the coins are paid in PlayAdsSuccess.
void EndPanel::ButtonAds() {
  SDKManager::Instance().AnalyticsGameEvent("AdsToDoubleCoin");
  SDKManager::Instance().PlayVideoAd(SDKManager::kAdDoubleCoins);
}

void EndPanel::PlayAdsSuccess() {
  SDKManager::Instance().AnalyticsGameEvent("AdsToDoubleCoinOK");
  engine::PrefsAction action;
  // The score was paid once in Show, so this second payment doubles it: 40 and 40 make 80. It has
  // to come before ButtonHome, whose GameReset ends the round.
  if (GameManager* gm = GameManager::Instance.get()) CreditCoins(gm->mGameScore, 0.0f);
  ui::PlaySound(&SoundManager::doubleCoin);
  // The short wait lets the sound and the coins begin before the panel closes. ButtonHome opens
  // its own PrefsAction, as the one here has ended by then.
  StartRoutine(DelayActoin(kHomeAfterDoubleCoins, [this] { ButtonHome(); }));
}

// The round's state is left out because Show sets it anew each time.
void RegisterEndPanel() {
  engine::TypeRegistry::Get()
      .Register<EndPanel>("EndPanel")
      .Base<BasePanel>()
      .Field("panelTitle", &EndPanel::panelTitle)
      .Field("starObjs", &EndPanel::starObjs)
      .Field("nextButtonLock", &EndPanel::nextButtonLock)
      .Field("nextButtonUnLock", &EndPanel::nextButtonUnLock)
      .Field("wonButtons", &EndPanel::wonButtons)
      .Field("lostButtons", &EndPanel::lostButtons)
      .Field("smallNextLock", &EndPanel::smallNextLock)
      .Field("smallNextUnLock", &EndPanel::smallNextUnLock)
      .Field("coinLabel", &EndPanel::coinLabel)
      .Field("scoreLabel", &EndPanel::scoreLabel)
      .Field("starChime", &EndPanel::starChime)
      .Field("coinIcon", &EndPanel::coinIcon)
      .Field("coinFlight", &EndPanel::coinFlight)
      .Field("confetti", &EndPanel::confetti)
      .Method("ButtonRepeatGame", &EndPanel::ButtonRepeatGame)
      .Method("ButtonNextGame", &EndPanel::ButtonNextGame)
      .Method("ButtonHome", &EndPanel::ButtonHome)
      .Method("ButtonAds", &EndPanel::ButtonAds);
}

}  // namespace pinflick
