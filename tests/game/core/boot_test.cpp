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
#include "engine/render/mesh.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game_test_support.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/SoundManager.h"
#include "shipped_content.h"
#include "game/ui/Panels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using game_test::InstalledStore;
using game_test::ScratchFolder;
using pinflick::E_GameState;
using pinflick::GameManager;

// The background load as one rendered frame of the start-up scene saw it.
struct LoadFrame {
  float progress = 0;
  bool read = false;
  size_t prepared = 0;
  size_t items = 0;
};

// Watches what the screen shows: the loading bar as each frame renders it, the background load
// behind it, and the scenes as they become active.
class ScreenWatcher : public engine::EngineSystem {
 public:
  std::vector<float> shownBar;                   // the bar's value at each render of the start-up scene
  std::vector<LoadFrame> loadAt;                 // the load at each render of the start-up scene, once started
  std::vector<std::string> scenes;               // each scene that became active, in order
  float barWhenGameCameUp = -1;                  // the last bar shown before the game scene replaced the start-up
  std::shared_ptr<engine::AsyncSceneLoad> load;  // kept past the start-up scene's end

  void Render() override {
    engine::Scene* s = engine::Engine::Get().scene();
    if (!s || s->name() != "startup") return;
    auto* panel = s->FindObjectOfType<pinflick::LoadingPanel>();
    if (panel && panel->progressBar) shownBar.push_back(panel->progressBar->value);
    if (panel && panel->async) {
      load = panel->async;
      const bool read = load->isRead();
      loadAt.push_back({load->progress(), read, load->preparedCount(), read ? load->preparedItems().size() : 0});
    }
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
    engine_.AddSystem(&ui_);
    engine_.AddSystem(&watcher_);
    pinflick::RegisterGameTypes();
    engine::SharedClock::Install(&clock_);
    engine::LoadScene(engine_, resources_, "startup");
  }
  ~Boot() { engine::SharedClock::Install(nullptr); }

  engine::Engine& engine() { return engine_; }
  engine::SceneManager& scenes() { return scenes_; }
  const ScreenWatcher& watcher() const { return watcher_; }
  InstalledStore& prefs() { return prefs_; }
  void Frames(int n) { game_test::RunFrames(engine_, n); }

  // Runs until the game scene is active and has had its first frame; false when it never comes.
  bool RunToGameScene(int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (engine_.scene() && engine_.scene()->name() == "game") {
        engine_.RunFrame(game_test::kFrame);
        return true;
      }
      AwaitReadOnceTheBarFollowsTheLoad();
      engine_.RunFrame(game_test::kFrame);
    }
    ADD_FAILURE() << "the game scene did not come up in " << maxFrames << " frames (scene "
                  << (engine_.scene() ? engine_.scene()->name() : "none") << ", " << scenes_.lastError() << ")";
    return false;
  }

 private:
  // Past its fixed-pace part the bar waits for the load. Frames on the virtual clock take no time,
  // so a file still being read on the worker is waited for here, not raced with frames.
  void AwaitReadOnceTheBarFollowsTheLoad() {
    engine::Scene* s = engine_.scene();
    auto* panel = s ? s->FindObjectOfType<pinflick::LoadingPanel>() : nullptr;
    if (panel && panel->async && panel->displayProgress >= 60) panel->async->WaitForRead();
  }

  InstalledStore prefs_;
  engine::Resources resources_;
  engine::Engine engine_;
  engine::SceneManager scenes_;
  engine::Input input_;
  engine::UiSystem ui_;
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
  ASSERT_TRUE(boot.RunToGameScene());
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

// What the background load hands out to be made, the scene active at the time, and the frame.
struct Prepared {
  std::string path;
  std::string scene;
  size_t frame = 0;
};

void RecordPreparing(Boot& boot, std::vector<Prepared>& log) {
  for (const char* prefix : {"meshes/", "sounds/"}) {
    boot.scenes().AddPreparer(prefix, [&boot, &log](const std::string& path) {
      engine::Scene* s = boot.engine().scene();
      log.push_back({path, s ? s->name() : "", boot.watcher().shownBar.size()});
    });
  }
}

TEST_P(LoadingScreenTest, GameSceneMeshesAndClipsAreMadeBeforeItComesUp) {
  Boot boot(scratch_.Path(), GetParam());
  std::vector<Prepared> log;
  RecordPreparing(boot, log);
  ASSERT_TRUE(boot.RunToGameScene());

  std::set<std::string> madeEarly;
  for (const auto& p : log) {
    EXPECT_EQ(p.scene, "startup") << p.path << " was made after the loading screen";
    EXPECT_TRUE(madeEarly.insert(p.path).second) << p.path << " was made twice";
  }
  std::set<std::string> needed;
  engine::Scene* game = boot.engine().scene();
  for (const auto* filter : game->FindObjectsOfType<engine::MeshFilter>(true)) {
    if (!filter->mesh.empty()) needed.insert(filter->mesh.path);
  }
  const auto* sounds = game->FindObjectOfType<pinflick::SoundManager>();
  ASSERT_NE(sounds, nullptr);
  for (const auto* list :
       {&sounds->bowingHits, &sounds->bowlingHits, &sounds->wallHits, &sounds->fireBall, &sounds->bowingHide}) {
    for (const auto& clip : *list) needed.insert(clip.path);
  }
  for (const auto* clip : {&sounds->purchseOK, &sounds->buttonClick, &sounds->buttonWrong, &sounds->levelWin,
                           &sounds->levelFail, &sounds->doubleCoin}) {
    if (!clip->empty()) needed.insert(clip->path);
  }
  ASSERT_FALSE(needed.empty());
  for (const auto& path : needed) EXPECT_TRUE(madeEarly.count(path)) << path << " was not made while the bar ran";
}

TEST_P(LoadingScreenTest, LoadReachesNinetyPercentOnlyOnceAFewItemsAFrameAreMade) {
  Boot boot(scratch_.Path(), GetParam());
  std::vector<Prepared> log;
  RecordPreparing(boot, log);
  ASSERT_TRUE(boot.RunToGameScene());
  const auto& frames = boot.watcher().loadAt;
  ASSERT_FALSE(frames.empty());
  ASSERT_GT(frames.back().items, static_cast<size_t>(engine::AsyncSceneLoad::kPreparedPerFrame))
      << "the game scene should need more than one frame's worth";

  size_t before = 0;
  bool spread = false;
  for (size_t i = 0; i < frames.size(); ++i) {
    const LoadFrame& f = frames[i];
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(f.progress >= 0.9f, f.read && f.prepared == f.items) << f.prepared << " of " << f.items << " made";
    ASSERT_LE(f.prepared - before, static_cast<size_t>(engine::AsyncSceneLoad::kPreparedPerFrame));
    spread = spread || (f.prepared > 0 && f.prepared < f.items);
    before = f.prepared;
  }
  EXPECT_TRUE(spread);
  EXPECT_EQ(frames.back().prepared, frames.back().items);
}

INSTANTIATE_TEST_SUITE_P(Reads, LoadingScreenTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Headless" : "Background"; });

// The level the game opens on (the stored current level, clamped to the catalogue as it is
// loaded) is made ready with the scene; the rest of the catalogue is not.
struct FirstLevelCase {
  int currentLevel;
  int entry;  // in the shipped catalogue; -1 for the last
};

void PrintTo(const FirstLevelCase& c, std::ostream* os) { *os << "level " << c.currentLevel; }

class FirstLevelTest : public testing::TestWithParam<FirstLevelCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(FirstLevelTest, OnlyTheLevelTheGameOpensOnIsMadeReady) {
  Boot boot(scratch_.Path(), true);
  GameManager::SetCurrentLevel(GetParam().currentLevel);
  ASSERT_TRUE(boot.RunToGameScene());
  const auto catalogue = game_test::ReadShippedCatalogue();
  ASSERT_GE(catalogue.levelTemplates.size(), 3u);
  const int entry = GetParam().entry < 0 ? static_cast<int>(catalogue.levelTemplates.size()) - 1 : GetParam().entry;
  const std::string expected = catalogue.levelTemplates[static_cast<size_t>(entry)];
  ASSERT_TRUE(boot.watcher().load);
  const auto items = boot.watcher().load->preparedItems();
  for (const auto& level : catalogue.levelTemplates) {
    EXPECT_EQ(std::count(items.begin(), items.end(), level), level == expected ? 1 : 0) << level;
  }
  ASSERT_TRUE(GameManager::Instance && GameManager::Instance->currentLevelConfig);
  EXPECT_EQ(GameManager::Instance->currentLevelConfig->levelId, catalogue.levelIds[static_cast<size_t>(entry)]);
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstLevelTest,
                         testing::Values(FirstLevelCase{1, 0}, FirstLevelCase{3, 2}, FirstLevelCase{1000, -1}),
                         [](const testing::TestParamInfo<FirstLevelCase>& p) {
                           return "Level" + std::to_string(p.param.currentLevel);
                         });

// Calls the handler a widget of the panel would call, through the registry.
void Press(engine::Component& panel, const std::string& handler) {
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find(panel.typeName());
  ASSERT_NE(type, nullptr);
  auto method = type->methods.find(handler);
  ASSERT_NE(method, type->methods.end()) << panel.typeName() << " has no " << handler;
  method->second(panel);
}

// Winning a level opens the next one, except after the last level of the catalogue: nothing past
// it is unlocked or stored, and the menu stays on it.
struct WinCase {
  int fromLast;  // 0: the catalogue's last level, 1: the one before
  bool opensNext;
};

void PrintTo(const WinCase& c, std::ostream* os) {
  *os << (c.fromLast ? "the level before the last" : "the last level");
}

class LevelWinTest : public testing::TestWithParam<WinCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(LevelWinTest, WinOpensTheNextLevelOnlyWhenThereIsOne) {
  const auto catalogue = game_test::ReadShippedCatalogue();
  const int count = static_cast<int>(catalogue.levelIds.size());
  const int level = count - GetParam().fromLast;
  ASSERT_GE(level, 1);
  Boot boot(scratch_.Path(), true);
  GameManager::SetCurrentLevel(level);
  ASSERT_TRUE(boot.RunToGameScene());
  GameManager* gm = GameManager::Instance.get();
  ASSERT_TRUE(gm && gm->menuPanel && gm->endPanel && gm->currentLevelConfig);
  Press(*gm->menuPanel, "ButtonStartGame");
  boot.Frames(30);

  for (auto* pin : gm->currentLevelConfig->Pins()) engine::Destroy(&pin->gameObject());
  boot.Frames(1);
  ASSERT_TRUE(gm->CheckIfGameOver());
  ASSERT_TRUE(gm->endPanel->gameObject().activeSelf());

  const auto levels = game_test::ParseRecord(boot.prefs().Reopen()->GetString("LevelData", ""));
  EXPECT_EQ(levels.size(), static_cast<size_t>(count));
  const std::string next = pinflick::ThreeDigitId(level + 1);
  EXPECT_EQ(levels.count(next) ? levels.at(next) : "absent", GetParam().opensNext ? "-1" : "absent");
  Press(*gm->endPanel, "ButtonHome");
  EXPECT_EQ(GameManager::CurrentLevel(), GetParam().opensNext ? level + 1 : level);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWinTest, testing::Values(WinCase{1, true}, WinCase{0, false}),
                         [](const testing::TestParamInfo<WinCase>& p) {
                           return p.param.fromLast ? "BeforeLast" : "Last";
                         });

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
