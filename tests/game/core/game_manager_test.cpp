// GameManager on a small game scene put together in code: a catalogue of a 10-pin level (level 1)
// and a 5-pin level (level 2), three balls each, the panels, the ground, the coin label and the
// five light rigs of the styles.
#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/render/mesh.h"
#include "engine/ui/widget.h"
#include "game_test_support.h"
#include "game_world.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/Panels.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using game_test::InstalledStore;
using game_test::ScratchFolder;
using pinflick::E_GameState;
using pinflick::GameManager;
using pinflick::GameStateName;
using pinflick::LevelConfig;

// These numbers are positions, counted from 1, in the levelTemplates list that StartScene fills.
// Reordering that list means changing them too.
constexpr int kTenPinLevel = 1;
constexpr int kFivePinLevel = 2;
constexpr int kBallsPerLevel = 3;
// Half a second is 30 frames at 60 frames a second. The reset test also splits this number to
// check the exact frame on which the gate opens.
constexpr int kFramesToStart = 30;  // the 0.5 s between the start button and the open launch gate

// The four results an after-shot check can have. CheckIfGameOver answers false only for Continue;
// a revive offer answers true although the game state has not moved to OverGame.
enum class Outcome { Continue, Revive, Won, Lost };

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Continue:
      return "continue";
    case Outcome::Revive:
      return "revive offer";
    case Outcome::Won:
      return "won";
    case Outcome::Lost:
      return "lost";
  }
  return "?";
}

// The constructor writes the content, StartScene builds the scene on it, StartLevel opens the gate
// and Shot plays a turn. A test must call StartScene before touching gm_ or the panels, which are
// null until then, and StartLevel only after that.
class GameManagerTest : public testing::Test {
 protected:
  GameManagerTest() {
    const auto root = scratch_.Path() / "content";
    game_test::WriteJson(root / "templates" / "Levels" / "Pins10.json",
                         game_test::LevelTemplate("010", 10, kBallsPerLevel));
    game_test::WriteJson(root / "templates" / "Levels" / "Pins5.json",
                         game_test::LevelTemplate("005", 5, kBallsPerLevel));
    game_test::WriteJson(root / "templates" / "Balls" / "Ball_001.json", game_test::BallTemplate("Ball_001"));
    // Built last, when all the templates are on disk.
    world_.emplace(root);
  }

  template <class P>
  P* AddPanel(const std::string& name, engine::Transform& canvas) {
    engine::GameObject* o = world_->scene().CreateObject(name, &canvas);
    // Panels begin switched off, so one that is active later was shown by the game and not by this
    // set-up.
    o->SetActive(false);
    return o->AddComponent<P>();
  }

  // Builds the scene and runs its first frame, which loads `level` as the current level.
  void StartScene(int level) {
    // Has to come before the first frame, which reads the current level to decide what to load.
    GameManager::SetCurrentLevel(level);
    engine::Scene& scene = world_->scene();

    auto* catalogue = world_->Add<pinflick::TemplateManager>("TemplateManager");
    catalogue->playerTemplates = {game_test::Ball("001", true, "Balls/Ball_001")};
    // The order gives the level numbers: Pins10 is level 1 and Pins5 is level 2.
    catalogue->levelTemplates = {engine::TemplateRef("Levels/Pins10"), engine::TemplateRef("Levels/Pins5")};

    gm_ = world_->Add<GameManager>("GameManager");
    engine::Transform& canvas = scene.CreateObject("Canvas")->transform();
    menu_ = AddPanel<pinflick::MenuPanel>("MenuPanel", canvas);
    game_ = AddPanel<pinflick::GamePanel>("GamePanel", canvas);
    end_ = AddPanel<pinflick::EndPanel>("EndPanel", canvas);
    revive_ = AddPanel<pinflick::RevivePanel>("RevivePanel", canvas);
    gm_->menuPanel = menu_;
    gm_->gamePanel = game_;
    gm_->endPanel = end_;
    gm_->revivePanel = revive_;
    coinLabel_ = scene.CreateObject("CoinLabel", &canvas)->AddComponent<engine::Label>();
    // No balance is ever written as "?", so a label that was not refreshed is easy to tell.
    coinLabel_->text = "?";
    gm_->coinLabel = coinLabel_;

    gm_->levelAnchor = scene.CreateObject("LevelAnchor");
    engine::GameObject* ground = scene.CreateObject("Ground");
    ground_ = ground->AddComponent<engine::MeshRenderer>();
    // A path apart from the per-style ones below, so the ground matches a style only after its
    // material has been replaced.
    ground_->material = engine::AssetRef{"materials/authored.json"};
    gm_->groundObj = ground;
    engine::Transform& lights = scene.CreateObject("Lights")->transform();
    // The rig and the material of a style are added in the same pass, so one index fits both
    // lists. The style test uses the chosen style's number as that index.
    for (const auto& style : engine::EnumNames<pinflick::GameStyle>::names) {
      gm_->styleLights.emplace_back(scene.CreateObject(std::string(style), &lights));
      gm_->styleMaterial.push_back(engine::AssetRef{"materials/" + std::string(style) + ".json"});
    }

    // All the fields above must be wired by now, because this frame runs the manager's start.
    world_->Frames(1);
    // A failed ASSERT would only leave this helper and let the test go on to a null level. The
    // throw ends the whole test as failed.
    if (!gm_->currentLevelConfig) throw std::runtime_error("the scene start loaded no level");
  }

  // Looks the level up on each call because GameReset puts another in its place. Do not keep the
  // reference across a reset.
  LevelConfig& level() { return *gm_->currentLevelConfig; }

  // Everything the outcome decides, with the state the game was in before the check.
  void ExpectOutcome(bool answer, Outcome expected, E_GameState before) {
    SCOPED_TRACE(OutcomeName(expected));
    EXPECT_EQ(answer, expected != Outcome::Continue);
    // A revive offer does not count as over. The state stays what it was and the HUD stays up,
    // although the answer is true.
    const bool over = expected == Outcome::Won || expected == Outcome::Lost;
    // Compared by name so that a failure prints readable states.
    EXPECT_EQ(GameStateName(gm_->mGameState), GameStateName(over ? E_GameState::OverGame : before));
    EXPECT_EQ(gm_->hasRevive, expected == Outcome::Revive);
    EXPECT_EQ(gm_->isReviveShow, expected == Outcome::Revive);
    // Both flags are set whenever an offer is made, but the panel opens only if the level was
    // running.
    EXPECT_EQ(revive_->gameObject().activeSelf(), expected == Outcome::Revive && before == E_GameState::RunGame);
    EXPECT_EQ(end_->gameObject().activeSelf(), over);
    // levelSuccess says something only once the level has ended, so it is not looked at otherwise.
    if (over) {
      EXPECT_EQ(end_->levelSuccess, expected == Outcome::Won);
    }
    EXPECT_EQ(game_->gameObject().activeSelf(), !over) << "the HUD goes when the level ends";
  }

  // The menu's start button, then the half second until the launch gate opens.
  void StartLevel() {
    menu_->ButtonStartGame();
    world_->Frames(kFramesToStart);
    // A failure here leaves only this helper; the calling test continues.
    ASSERT_EQ(gm_->mGameState, E_GameState::RunGame);
    ASSERT_TRUE(gm_->mCanShootBall);
  }

  // One turn as the launch control plays it: the gate closes, `balls` balls go, `pinsDown` of the
  // standing pins fall and are cleared; then the after-shot check. Returns its answer.
  bool Shot(int balls, int pinsDown) {
    gm_->mCanShootBall = false;
    for (int i = 0; i < balls; ++i) gm_->ReduceBallNum();
    auto pins = level().Pins();
    // Catches a case that asks for more pins than stand. The loop below has its own bound, so it
    // does not run past the end.
    EXPECT_LE(pinsDown, static_cast<int>(pins.size()));
    for (int i = 0; i < pinsDown && i < static_cast<int>(pins.size()); ++i) pins[i]->m_isDown = true;
    // The fallen pins must be cleared before the check, which decides by what is still standing.
    gm_->DestoryIsDownBowling();
    return gm_->CheckIfGameOver();
  }

  // The order of these members matters: the store lives in the scratch folder and the world uses
  // the store. They are destroyed from the bottom up, so the world goes first and the folder last.
  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
  // Optional because the content folder has to be written in the constructor body before the world
  // can be made.
  std::optional<game_test::GameWorld> world_;
  // These pointers are borrowed from the scene, which owns the objects; the fixture never deletes
  // them.
  GameManager* gm_ = nullptr;
  pinflick::MenuPanel* menu_ = nullptr;
  pinflick::GamePanel* game_ = nullptr;
  pinflick::EndPanel* end_ = nullptr;
  pinflick::RevivePanel* revive_ = nullptr;
  engine::Label* coinLabel_ = nullptr;
  engine::MeshRenderer* ground_ = nullptr;
};

// After-shot check ------------------------------------------------------------------------------

struct OverCase {
  // Used as the gtest name, so it must be unique and free of blanks.
  const char* name;
  int level;
  int balls;     // balls used in the shot
  int pinsDown;  // pins it clears
  Outcome expected;
};

class GameOverTest : public GameManagerTest, public testing::WithParamInterface<OverCase> {};

TEST_P(GameOverTest, CheckIfGameOver) {
  const OverCase& c = GetParam();
  StartScene(c.level);
  StartLevel();
  const bool answer = Shot(c.balls, c.pinsDown);
  ExpectOutcome(answer, c.expected, E_GameState::RunGame);
  EXPECT_EQ(level().GetLeftBallNum(), kBallsPerLevel - c.balls);
}

// The cases hold the revive limit from both sides. Of 10 pins, 4 standing gets an offer and 5
// loses; of 5 pins, 2 gets an offer and 3 loses. With balls left the level goes on whatever
// stands, and clearing the last pin wins even when no ball remains.
INSTANTIATE_TEST_SUITE_P(
    Shots, GameOverTest,
    testing::Values(OverCase{"TenPinsFourStandingOffersARevive", kTenPinLevel, 3, 6, Outcome::Revive},
                    OverCase{"TenPinsFiveStandingLoses", kTenPinLevel, 3, 5, Outcome::Lost},
                    OverCase{"TenPinsNoneDownLoses", kTenPinLevel, 3, 0, Outcome::Lost},
                    OverCase{"TenPinsOneStandingOffersARevive", kTenPinLevel, 3, 9, Outcome::Revive},
                    OverCase{"FivePinsTwoStandingOffersARevive", kFivePinLevel, 3, 3, Outcome::Revive},
                    OverCase{"FivePinsThreeStandingLoses", kFivePinLevel, 3, 2, Outcome::Lost},
                    OverCase{"BallsLeftAndPinsStandingPlaysOn", kTenPinLevel, 2, 6, Outcome::Continue},
                    OverCase{"BallsLeftAndNoPinDownPlaysOn", kTenPinLevel, 1, 0, Outcome::Continue},
                    OverCase{"LastPinWithTheLastBallWins", kTenPinLevel, 3, 10, Outcome::Won},
                    OverCase{"AllPinsWithBallsToSpareWins", kTenPinLevel, 1, 10, Outcome::Won},
                    OverCase{"FivePinsAllDownWithTheLastBallWins", kFivePinLevel, 3, 5, Outcome::Won}),
    [](const testing::TestParamInfo<OverCase>& p) { return std::string(p.param.name); });

TEST_F(GameManagerTest, SecondRunOutAfterARevivedLevelLoses) {
  StartScene(kTenPinLevel);
  StartLevel();
  // Six of ten down leaves four standing, few enough for an offer.
  ASSERT_TRUE(Shot(3, 6));
  ASSERT_TRUE(gm_->hasRevive);

  gm_->ReviveOK();
  EXPECT_FALSE(gm_->isReviveShow);
  EXPECT_EQ(level().GetLeftBallNum(), 3);
  // 0.2 s is about 12 frames. The checks fall after 11 and 13, so rounding on the twelfth cannot
  // upset the test.
  world_->Frames(11);
  EXPECT_FALSE(gm_->mCanShootBall) << "before 0.2 s";
  world_->Frames(2);  // 0.2 s as a float is a hair over 12 frames
  EXPECT_TRUE(gm_->mCanShootBall) << "the gate opens again after the revive";

  // Closed by hand because ReviveOK was called directly. Otherwise the check below could not tell
  // a second offer from the first panel still standing open.
  revive_->Hide(false);
  // The same four pins still stand, which earned an offer the first time. Only the revive already
  // used makes this a loss.
  EXPECT_TRUE(Shot(3, 0));
  EXPECT_EQ(gm_->mGameState, E_GameState::OverGame);
  EXPECT_FALSE(revive_->gameObject().activeSelf()) << "no second revive offer";
  EXPECT_TRUE(end_->gameObject().activeSelf());
  EXPECT_FALSE(end_->levelSuccess);
}

TEST_F(GameManagerTest, DecliningTheReviveLoses) {
  StartScene(kFivePinLevel);
  StartLevel();
  // Three of five down leaves two standing, so there is an offer to decline.
  ASSERT_TRUE(Shot(3, 3));
  gm_->ReviveCancel();
  EXPECT_EQ(gm_->mGameState, E_GameState::OverGame);
  EXPECT_TRUE(end_->gameObject().activeSelf());
  EXPECT_FALSE(end_->levelSuccess);
}

class ReviveOutsideRunTest : public GameManagerTest, public testing::WithParamInterface<E_GameState> {};

TEST_P(ReviveOutsideRunTest, OfferIsRecordedButNotShown) {
  StartScene(kTenPinLevel);
  // The state is set directly and StartLevel is skipped, so the check meets a run-out while the
  // game is not running.
  gm_->mGameState = GetParam();
  // Without StartLevel the HUD was never shown, yet ExpectOutcome wants it visible when the level
  // is not over.
  game_->Show(false);
  const bool answer = Shot(3, 6);
  ExpectOutcome(answer, Outcome::Revive, GetParam());
}

INSTANTIATE_TEST_SUITE_P(States, ReviveOutsideRunTest, testing::Values(E_GameState::ReadyGame, E_GameState::PauseGame),
                         [](const testing::TestParamInfo<E_GameState>& p) {
                           return std::string(GameStateName(p.param));
                         });

TEST_F(GameManagerTest, LastPinClearedBetweenShotsWinsAtOnce) {
  StartScene(kFivePinLevel);
  StartLevel();
  auto pins = level().Pins();
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
  // list. It leaves exactly one pin.
  for (size_t i = 0; i + 1 < pins.size(); ++i) pins[i]->DestroySelf();
  EXPECT_EQ(gm_->mGameState, E_GameState::RunGame);
  // Removing the last pin ends the level by itself; no ball is used and CheckIfGameOver is not
  // called.
  pins.back()->DestroySelf();
  EXPECT_EQ(gm_->mGameState, E_GameState::OverGame);
  EXPECT_FALSE(gm_->mCanShootBall);
  EXPECT_TRUE(end_->gameObject().activeSelf());
  EXPECT_TRUE(end_->levelSuccess);
  EXPECT_EQ(gm_->mGameScore, 5);
}

// Coins ------------------------------------------------------------------------------------------

struct CoinCase {
  const char* name;
  // No value means that the test writes nothing and UpdateCoin works on what the scene start left.
  std::optional<int> stored;  // written by some other code after the scene came up
  int add;
  int expected;
};

class CoinTest : public GameManagerTest, public testing::WithParamInterface<CoinCase> {};

TEST_P(CoinTest, UpdateCoin) {
  const CoinCase& c = GetParam();
  StartScene(kTenPinLevel);
  // Written after the scene start, so UpdateCoin must read the store again; a balance remembered
  // from the start would give a wrong sum.
  if (c.stored) engine::PlayerPrefs::SetInt("Coin", *c.stored);
  gm_->UpdateCoin(c.add);
  EXPECT_EQ(coinLabel_->text, std::to_string(c.expected));
  // Reopening shows that the value was saved and not just held in memory. The fallback 12345 is no
  // case's result, so a missing key fails even where 0 is expected.
  EXPECT_EQ(prefs_.Reopen()->GetInt("Coin", 12345), c.expected);
}

// INT_MAX - 3 plus 10 would pass the top by 7 and stays at INT_MAX, while INT_MAX - 10 plus 10
// lands on it exactly. INT_MIN + 5 minus 10 would fall 5 below the bottom and stays at INT_MIN.
// Zero is no floor: 250 - 300 gives -50.
INSTANTIATE_TEST_SUITE_P(Amounts, CoinTest,
                         testing::Values(CoinCase{"ZeroOnlyRefreshesTheLabel", 250, 0, 250},
                                         CoinCase{"SpendingMoreThanTheBalanceGoesNegative", 250, -300, -50},
                                         CoinCase{"Earning", 250, 15, 265},
                                         CoinCase{"NothingStored", std::nullopt, 0, 0},
                                         // At the int's limits the balance holds there instead of wrapping.
                                         CoinCase{"EarningAtTheTopHoldsThere", INT_MAX - 3, 10, INT_MAX},
                                         CoinCase{"EarningOnTheTopStaysThere", INT_MAX, 1, INT_MAX},
                                         CoinCase{"EarningUpToTheTop", INT_MAX - 10, 10, INT_MAX},
                                         CoinCase{"SpendingAtTheBottomHoldsThere", INT_MIN + 5, -10, INT_MIN}),
                         [](const testing::TestParamInfo<CoinCase>& p) { return std::string(p.param.name); });

TEST_F(GameManagerTest, SceneStartShowsTheStoredBalance) {
  // Stored before the scene exists, unlike in CoinTest, so the label must get it from the start
  // itself.
  engine::PlayerPrefs::SetInt("Coin", 40);
  StartScene(kTenPinLevel);
  EXPECT_EQ(coinLabel_->text, "40");
  EXPECT_TRUE(menu_->gameObject().activeSelf());
  EXPECT_EQ(gm_->mGameState, E_GameState::ReadyGame);
  EXPECT_FALSE(gm_->mCanShootBall);
  EXPECT_EQ(level().initHitBowlingNums, 10);
  EXPECT_TRUE(level().transform().IsChildOf(gm_->levelAnchor->transform()));
}

// Styles -----------------------------------------------------------------------------------------

TEST_F(GameManagerTest, SwitchStyleLightsOneRigAndDressesTheGroundToMatch) {
  StartScene(kTenPinLevel);
  std::set<int> seen;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // All rigs are lit first, so SwitchStyle has to turn the others off and not merely turn one
    // on.
    for (auto& light : gm_->styleLights) light->SetActive(true);
    // A fixed seed for each round makes the choice repeatable, and the trace names the seed that
    // failed.
    engine::Engine::random().Seed(seed);
    gm_->SwitchStyle();

    const int chosen = static_cast<int>(gm_->gameStyle);
    // These two are ASSERTs because the number is used as an index below.
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, pinflick::kGameStyleCount);
    seen.insert(chosen);
    int active = 0;
    for (int i = 0; i < pinflick::kGameStyleCount; ++i) {
      active += gm_->styleLights[i]->activeSelf() ? 1 : 0;
      if (i == chosen) {
        EXPECT_TRUE(gm_->styleLights[i]->activeSelf());
      }
    }
    // Together with the check in the loop, this proves that the one lit rig is the chosen one.
    EXPECT_EQ(active, 1);
    EXPECT_EQ(ground_->material.path, gm_->styleMaterial[chosen].path);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(pinflick::kGameStyleCount)) << "every style comes up";
}

// Start and reset --------------------------------------------------------------------------------

TEST_F(GameManagerTest, ResetBeforeTheGateOpensStillOpensItOnTheNewLevel) {
  StartScene(kTenPinLevel);
  menu_->ButtonStartGame();
  world_->Frames(15);
  // A Ref turns false once its object is destroyed, which the check near the end relies on; a
  // plain pointer could not show that.
  engine::Ref<LevelConfig> oldLevel = gm_->currentLevelConfig;
  ASSERT_EQ(gm_->mGameState, E_GameState::ReadyGame);

  gm_->GameReset();
  EXPECT_EQ(gm_->mGameState, E_GameState::ReadyGame);
  ASSERT_TRUE(gm_->currentLevelConfig);
  engine::Ref<LevelConfig> newLevel = gm_->currentLevelConfig;
  EXPECT_NE(newLevel.get(), oldLevel.get());

  // 15 + 14 makes 29 frames since the start button, so the next frame is the 30th. The countdown
  // goes on through the reset and does not start again.
  world_->Frames(kFramesToStart - 15 - 1);
  EXPECT_EQ(gm_->mGameState, E_GameState::ReadyGame);
  EXPECT_FALSE(gm_->mCanShootBall);
  world_->Frames(1);
  EXPECT_EQ(gm_->mGameState, E_GameState::RunGame);
  EXPECT_TRUE(gm_->mCanShootBall);
  // Opening the gate must not load the level a second time.
  EXPECT_EQ(gm_->currentLevelConfig.get(), newLevel.get());
  EXPECT_FALSE(oldLevel) << "the old level is gone";
  EXPECT_EQ(newLevel->initHitBowlingNums, 10);
  EXPECT_EQ(world_->scene().FindObjectsOfType<LevelConfig>().size(), 1u);
}

TEST_F(GameManagerTest, ResetAfterALostLevelLoadsItAgain) {
  StartScene(kFivePinLevel);
  StartLevel();
  // No pin falls, so all five still stand and the level is lost without an offer.
  ASSERT_TRUE(Shot(3, 0));
  ASSERT_EQ(gm_->mGameState, E_GameState::OverGame);

  gm_->GameReset();
  // A frame passes before the objects are counted, giving the replaced level time to leave the
  // scene.
  world_->Frames(1);
  EXPECT_EQ(gm_->mGameState, E_GameState::ReadyGame);
  // The id shows that the same level came back, not the first in the list.
  EXPECT_EQ(level().levelId, "005");
  EXPECT_EQ(level().GetLeftBallNum(), kBallsPerLevel);
  EXPECT_EQ(level().GetNeedHitBowlingNum(), 5);
  EXPECT_EQ(world_->scene().FindObjectsOfType<LevelConfig>().size(), 1u);
}

}  // namespace
