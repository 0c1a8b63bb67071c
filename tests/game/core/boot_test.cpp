// The game as it starts on a fresh install: the start-up scene of content/, its loading screen, the
// game scene behind it and the menu's start button, set up the way the app sets them up and run on
// headless 1/60 s frames.
#include "game/core/GameManager.h"
#include "game/core/LoadingPanel.h"
#include "game/core/Register.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/device/independent_clock.h"
#include "engine/device/shared_clock.h"
#include "engine/input/input.h"
#include "engine/ui/widget.h"
#include "game_test_support.h"
#include "game/playfield/LevelConfig.h"
#include "shipped_content.h"
#include "game/ui/Panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using game_test::InstalledStore;
using game_test::ScratchFolder;
using pinflick::E_GameState;
using pinflick::GameManager;

// Watches what the screen shows: the loading bar as each frame renders it, and the scenes as they
// become active.
class ScreenWatcher : public engine::EngineSystem {
 public:
  std::vector<float> shownBar;      // the bar's value at each render of the start-up scene
  std::vector<std::string> scenes;  // each scene that became active, in order
  float barWhenGameCameUp = -1;     // the last bar shown before the game scene replaced the start-up

  void Render() override {
    engine::Scene* s = engine::Engine::Get().scene();
    if (!s || s->name() != "startup") return;
    auto* panel = s->FindObjectOfType<pinflick::LoadingPanel>();
    if (panel && panel->progressBar) shownBar.push_back(panel->progressBar->value);
  }
  void SceneChanged(engine::Scene* s) override {
    scenes.push_back(s ? s->name() : "");
    if (s && s->name() == "game") barWhenGameCameUp = shownBar.empty() ? -1 : shownBar.back();
  }
};

class Boot {
 public:
  Boot(const game_test::fs::path& dataDir, bool deterministic)
      : prefs_(dataDir / "prefs.db"), resources_(game_test::kContent), scenes_(engine_, resources_) {
    scenes_.SetDeterministic(deterministic);
    engine_.AddSystem(&scenes_);
    engine_.AddSystem(&input_);
    engine_.AddSystem(&watcher_);
    pinflick::RegisterGameTypes();
    engine::SharedClock::Install(&clock_);
    engine::LoadScene(engine_, resources_, "startup");
  }
  ~Boot() { engine::SharedClock::Install(nullptr); }

  engine::Engine& engine() { return engine_; }
  const ScreenWatcher& watcher() const { return watcher_; }
  InstalledStore& prefs() { return prefs_; }
  void Frames(int n) { game_test::RunFrames(engine_, n); }

  // Runs until the game scene is active and has had its first frame; false when it never comes.
  bool RunToGameScene(int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (engine_.scene() && engine_.scene()->name() == "game") {
        engine_.RunFrame(game_test::kFrame);
        return true;
      }
      engine_.RunFrame(game_test::kFrame);
    }
    ADD_FAILURE() << "the game scene did not come up in " << maxFrames << " frames (scene "
                  << (engine_.scene() ? engine_.scene()->name() : "none") << ", " << scenes_.lastError() << ")";
    return false;
  }

 private:
  InstalledStore prefs_;
  engine::Resources resources_;
  engine::Engine engine_;
  engine::SceneManager scenes_;
  engine::Input input_;
  ScreenWatcher watcher_;
  engine::IndependentClock clock_{std::nullopt};
};

// The loading bar, read either on the virtual clock of headless runs or with the file read in the
// background as on a device.
class LoadingScreenTest : public testing::TestWithParam<bool> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(LoadingScreenTest, BarClimbsOneStepAtATimeAndTheGameComesOnlyAtFullBar) {
  Boot boot(scratch_.Path(), GetParam());
  ASSERT_TRUE(boot.RunToGameScene(GetParam() ? 3000 : 100000));
  const ScreenWatcher& w = boot.watcher();

  EXPECT_EQ(w.scenes, (std::vector<std::string>{"startup", "game"}));
  ASSERT_FALSE(w.shownBar.empty());
  EXPECT_EQ(w.shownBar.front(), 0.0f);
  int previous = 0;
  for (size_t i = 0; i < w.shownBar.size(); ++i) {
    const float shown = w.shownBar[i];
    const int percent = static_cast<int>(std::lround(shown * 100.0f));
    ASSERT_NEAR(shown * 100.0f, static_cast<float>(percent), 1e-3f) << "frame " << i << ": not a whole percent";
    ASSERT_GE(percent, previous) << "frame " << i << ": the bar went back";
    ASSERT_LE(percent, previous + 1) << "frame " << i << ": the bar skipped from " << previous << " to " << percent;
    previous = percent;
  }
  EXPECT_EQ(previous, 100);
  EXPECT_EQ(w.barWhenGameCameUp, 1.0f) << "the game scene must wait until the bar has shown 100 %";
}

INSTANTIATE_TEST_SUITE_P(Reads, LoadingScreenTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Headless" : "Background"; });

class FreshInstallTest : public testing::Test {
 protected:
  ScratchFolder scratch_;
  Boot boot_{scratch_.Path(), true};
};

TEST_F(FreshInstallTest, GameComesUpInTheMenuOnLevelOne) {
  ASSERT_TRUE(boot_.RunToGameScene(3000));
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(boot_.engine().scene()->name(), "game");
  EXPECT_EQ(pinflick::GameStateName(gm->mGameState), "ReadyGame");
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), 0);
  EXPECT_FALSE(gm->mCanShootBall);

  ASSERT_TRUE(gm->menuPanel);
  EXPECT_TRUE(gm->menuPanel->gameObject().activeInHierarchy());
  for (const auto* panel : boot_.engine().scene()->FindObjectsOfType<pinflick::BasePanel>(true)) {
    if (panel != gm->menuPanel.get()) {
      EXPECT_FALSE(panel->gameObject().activeSelf()) << panel->typeName() << " is showing";
    }
  }

  const auto catalogue = game_test::ReadShippedCatalogue();
  ASSERT_TRUE(gm->currentLevelConfig);
  ASSERT_FALSE(catalogue.levelIds.empty());
  EXPECT_EQ(gm->currentLevelConfig->levelId, catalogue.levelIds.front());
  const auto first = game_test::ReadFirstLevel(catalogue);
  EXPECT_EQ(gm->currentLevelConfig->GetLeftBallNum(), first.balls);
  EXPECT_EQ(gm->currentLevelConfig->initHitBowlingNums, first.pins);
}

TEST_F(FreshInstallTest, ProgressOfTheWholeCatalogueIsStored) {
  ASSERT_TRUE(boot_.RunToGameScene(3000));
  const auto expected = game_test::FreshRecords(game_test::ReadShippedCatalogue());
  auto saved = boot_.prefs().Reopen();
  for (const char* key : {"Characters", "CharacterAds", "LevelData"}) {
    SCOPED_TRACE(key);
    const std::string text = saved->GetString(key, "");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), ';');
    EXPECT_EQ(game_test::ParseRecord(text), expected.at(key));
  }
}

TEST_F(FreshInstallTest, StartButtonOpensTheLaunchGateHalfASecondLater) {
  ASSERT_TRUE(boot_.RunToGameScene(3000));
  GameManager* gm = GameManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(gm->menuPanel);

  // The button reaches the panel through the method the registry binds it to.
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find(gm->menuPanel->typeName());
  ASSERT_NE(type, nullptr);
  auto button = type->methods.find("ButtonStartGame");
  ASSERT_NE(button, type->methods.end());
  button->second(*gm->menuPanel);

  EXPECT_FALSE(gm->menuPanel->gameObject().activeSelf());
  ASSERT_TRUE(gm->gamePanel);
  EXPECT_TRUE(gm->gamePanel->gameObject().activeSelf());

  boot_.Frames(29);
  EXPECT_EQ(pinflick::GameStateName(gm->mGameState), "ReadyGame");
  EXPECT_FALSE(gm->mCanShootBall);
  boot_.Frames(1);
  EXPECT_EQ(pinflick::GameStateName(gm->mGameState), "RunGame");
  EXPECT_TRUE(gm->mCanShootBall);
}

}  // namespace
