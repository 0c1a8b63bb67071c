// The menu and the settings, the display while a level is played with its camera button, and the
// pause with its count on real time.
#include "ui_world.h"

#include "engine/audio/listener.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game_test::ScratchFolder;
using pinflick::E_GameState;
using pinflick::TarvoGameManager;
using ui_test::UiWorld;

class ScreenTest : public testing::Test {
 protected:
  // Eight levels are enough here, as the highest one started is level 7.
  ScreenTest() { w_.emplace(scratch_.Path(), ui_test::Catalogue{.levels = 8}); }
  UiWorld& w() { return *w_; }

  // Must come before w_, which is given its path and is destroyed first.
  ScratchFolder scratch_;
  std::optional<UiWorld> w_;
};

// The menu -------------------------------------------------------------------------------------------

struct MenuCase {
  const char* name;
  // A pointer to the handler, so that one test body can press any of the menu's buttons.
  void (pinflick::MenuPanel::*button)();
  // A function and not a pointer to the panel, because the rows are made before any world exists.
  // The test calls it with its own world.
  pinflick::BasePanel* (*opens)(UiWorld&);
};

class MenuButtonTest : public ScreenTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuButtonTest, EachButtonReplacesTheMenuWithItsScreen) {
  w().Start();
  // The menu has to be showing first, or its absence after the press would prove nothing.
  ASSERT_TRUE(UiWorld::Shown(w().menu));
  (w().menu->*GetParam().button)();
  EXPECT_FALSE(UiWorld::Shown(w().menu));
  EXPECT_TRUE(UiWorld::Shown(GetParam().opens(w())));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuButtonTest,
                         testing::Values(MenuCase{"Start", &pinflick::MenuPanel::ButtonStartGame,
                                                  [](UiWorld& w) -> pinflick::BasePanel* { return w.hud; }},
                                         MenuCase{"LevelMap", &pinflick::MenuPanel::ButtonLevelMap,
                                                  [](UiWorld& w) -> pinflick::BasePanel* { return w.map; }},
                                         MenuCase{"BallShop", &pinflick::MenuPanel::ButtonBallMap,
                                                  [](UiWorld& w) -> pinflick::BasePanel* { return w.shop; }},
                                         MenuCase{"Settings", &pinflick::MenuPanel::ButtonSetting,
                                                  [](UiWorld& w) -> pinflick::BasePanel* { return w.settings; }}),
                         [](const testing::TestParamInfo<MenuCase>& p) { return std::string(p.param.name); });

// The settings -----------------------------------------------------------------------------------

struct ToggleCase {
  const char* name;
  bool sound;  // the sound switch, else the vibration switch
  // Presses made one after another with no frame between them.
  int presses;
  bool startOn;
};

class ToggleTest : public ScreenTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, EveryPressIsStoredAtOnceAndShown) {
  const ToggleCase& c = GetParam();
  // The two settings are stored in opposite senses: SoundOff is 1 when the sound is off, while
  // Vibrate is 1 when vibration is on.
  engine::PlayerPrefs::SetInt(c.sound ? "SoundOff" : "Vibrate", c.sound ? !c.startOn : c.startOn);
  w().Start();
  w().menu->ButtonSetting();
  pinflick::SettingPanel& s = *w().settings;
  for (int i = 0; i < c.presses; ++i) {
    if (c.sound) {
      s.ButtonSound();
    } else {
      s.ButtonVibrate();
    }
  }
  // An odd number of presses flips the starting state and an even number restores it. Three
  // presses from off end on.
  const bool on = c.startOn != (c.presses % 2 == 1);
  // Opened afresh from storage, so the values below show what was really written and not what the
  // running game remembers.
  auto stored = w().store().Reopen();
  if (c.sound) {
    EXPECT_EQ(TarvoGameManager::SoundOff, !on);
    // The default of -1 matches neither state, so a missing entry fails the check.
    EXPECT_EQ(stored->GetInt("SoundOff", -1), on ? 0 : 1);
    // The switch works through the listener's volume, which is either full or zero.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, on ? 1.0f : 0.0f);
    EXPECT_EQ(s.SoundUnLockIcon->activeSelf(), on);
    EXPECT_EQ(s.SoundLockIcon->activeSelf(), !on);
    // The sound switch must leave the rumble motor alone.
    EXPECT_TRUE(w().device.rumbles.empty());
  } else {
    EXPECT_EQ(TarvoGameManager::Vibrate, on);
    EXPECT_EQ(stored->GetInt("Vibrate", -1), on ? 1 : 0);
    EXPECT_EQ(s.VibrateUnLockIcon->activeSelf(), on);
    EXPECT_EQ(s.VibrateLockIcon->activeSelf(), !on);
    // A rumble each time vibration is switched on, none when it is switched off.
    const int switchedOn = c.startOn ? c.presses / 2 : (c.presses + 1) / 2;
    EXPECT_EQ(w().device.rumbles.size(), static_cast<size_t>(switchedOn));
  }
}

INSTANTIATE_TEST_SUITE_P(Toggles, ToggleTest,
                         testing::Values(ToggleCase{"SoundOffOnce", true, 1, true},
                                         ToggleCase{"SoundTwiceIsAsBefore", true, 2, true},
                                         ToggleCase{"SoundBackOn", true, 1, false},
                                         ToggleCase{"VibrationOffOnce", false, 1, true},
                                         ToggleCase{"VibrationOnRumbles", false, 1, false},
                                         ToggleCase{"VibrationThreeTimesFromOff", false, 3, false}),
                         [](const testing::TestParamInfo<ToggleCase>& p) { return std::string(p.param.name); });

TEST_F(ScreenTest, TheSettingsShowTheStoredStateAndHideThePlayFieldWhileOpen) {
  // Both settings start switched off, although one is stored as 1 and the other as 0. Both lock
  // icons must therefore show.
  engine::PlayerPrefs::SetInt("SoundOff", 1);
  engine::PlayerPrefs::SetInt("Vibrate", 0);
  w().Start();
  w().menu->ButtonSetting();
  const pinflick::SettingPanel& s = *w().settings;
  EXPECT_TRUE(s.SoundLockIcon->activeSelf());
  EXPECT_FALSE(s.SoundUnLockIcon->activeSelf());
  EXPECT_TRUE(s.VibrateLockIcon->activeSelf());
  EXPECT_FALSE(s.VibrateUnLockIcon->activeSelf());
  EXPECT_FALSE(w().gm->levelAnchor->activeSelf());

  w().settings->ButtonClose();
  EXPECT_FALSE(UiWorld::Shown(w().settings));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_TRUE(w().gm->levelAnchor->activeSelf());
}

TEST_F(ScreenTest, TheLanguageArrowsOnlyBuzzAndTheRankButtonDoesNothing) {
  w().Start();
  w().menu->ButtonSetting();
  w().settings->ButtonLanguageLeft();
  w().settings->ButtonLanguageRight();
  w().settings->ButtonRank();
  EXPECT_EQ(UiWorld::Played("buttonWrong"), 2);
  // The total equals the two buzzes of the arrows, so the rank button made no sound of any kind.
  EXPECT_EQ(w().sounds->playedCount(), 2);
  EXPECT_TRUE(UiWorld::Shown(w().settings));
  EXPECT_TRUE(w().device.opened.empty());
}

TEST_F(ScreenTest, TheLinksOpenTheAddressesOfTheBuildSettings) {
  w().Start();
  w().menu->ButtonSetting();
  w().settings->BtnTermsOfService();
  w().settings->BtnPrivacyPolicy();
  // Comparing the whole list also checks the order and that each button opened its address just
  // once.
  EXPECT_EQ(w().device.opened, (std::vector<std::string>{ui_test::kTermsUrl, ui_test::kPrivacyUrl}));
}

// The display while a level is played ----------------------------------------------------------------

struct HudCase {
  const char* name;
  bool needCamera;
};

class HudTest : public ScreenTest, public testing::WithParamInterface<HudCase> {};

TEST_P(HudTest, BallsLevelAndTheCameraHint) {
  w().Start(7);
  // Set on the loaded level before StartLevel, so that the hint is right from the start of play.
  w().level().mNeedSwitchCamera = GetParam().needCamera;
  w().hud->cameraButton->transform().SetLocalScale(glm::vec3(1.07f));  // caught mid-pulse
  w().StartLevel();
  EXPECT_EQ(w().hud->leftBallNum->text, "x3");
  EXPECT_EQ(w().hud->levelNum->text, "level 7");
  auto* hint = w().hud->cameraButton->GetComponent<engine::TweenScale>();
  EXPECT_EQ(hint->enabled(), GetParam().needCamera);
  // With no hint the leftover pulse size must go back to 1. With the hint running the tween is
  // changing the scale, so it is not checked.
  if (!GetParam().needCamera) {
    EXPECT_EQ(w().hud->cameraButton->transform().localScale(), glm::vec3(1.0f));
  }
  // Spends all three balls, and the display must follow each change down to zero.
  for (int i = 0; i < 3; ++i) w().gm->ReduceBallNum();
  EXPECT_EQ(w().hud->leftBallNum->text, "x0");
}

INSTANTIATE_TEST_SUITE_P(Levels, HudTest,
                         testing::Values(HudCase{"WantsTheCamera", true}, HudCase{"DoesNotWantTheCamera", false}),
                         [](const testing::TestParamInfo<HudCase>& p) { return std::string(p.param.name); });

struct CameraCase {
  const char* name;
  E_GameState state;
  bool down;
  bool front;  // the camera's target is the front view, else the view from above
};

class CameraButtonTest : public ScreenTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(CameraButtonTest, FrontViewOnlyWhileHeldInARunningLevel) {
  const CameraCase& c = GetParam();
  w().Start();
  w().level().mNeedSwitchCamera = true;
  w().StartLevel();
  // The state is forced directly, so the paused and ended rows need neither the pause screen nor a
  // played-out level.
  w().gm->mGameState = c.state;
  // A marker position put in beforehand, to show that the press really sets the target, even when
  // the result is the view from above.
  w().camera->targetPosition = glm::vec3(99.0f);
  // Calls the press handler straight away, with no pointer events in between.
  w().hud->cameraButton->GetComponent<pinflick::OnAreaPress>()->OnPress(c.down);
  const glm::vec3 view = (c.front ? w().camera->frontLookTrans : w().camera->overLookTrans)->transform().position();
  EXPECT_EQ(w().camera->targetPosition, view);
  EXPECT_EQ(w().hud->cameraButton->GetComponent<engine::TweenScale>()->enabled(), !c.front)
      << "the hint stops once the button is held";
}

INSTANTIATE_TEST_SUITE_P(Presses, CameraButtonTest,
                         testing::Values(CameraCase{"HeldWhileRunning", E_GameState::RunGame, true, true},
                                         CameraCase{"LetGo", E_GameState::RunGame, false, false},
                                         CameraCase{"HeldWhilePaused", E_GameState::PauseGame, true, false},
                                         CameraCase{"HeldAfterTheEnd", E_GameState::OverGame, true, false}),
                         [](const testing::TestParamInfo<CameraCase>& p) { return std::string(p.param.name); });

// The pause ------------------------------------------------------------------------------------------

class PauseTest : public ScreenTest, public testing::WithParamInterface<double> {};

TEST_P(PauseTest, TheCountTakesThreeSecondsOfRealTimeWhileTheGameStandsStill) {
  w().Start();
  w().StartLevel();
  w().SetFrameLength(GetParam());
  pinflick::PausePanel& pause = *w().pause;
  pause.Show();
  EXPECT_FLOAT_EQ(engine::Engine::time().timeScale, 0.0f);
  EXPECT_EQ(w().gm->mGameState, E_GameState::PauseGame);
  EXPECT_TRUE(pause.pauseAnchor->activeSelf());
  EXPECT_FALSE(pause.unPauseAnchor->activeSelf());
  EXPECT_TRUE(UiWorld::Shown(&pause));
  // Something waiting on game time must not move while paused or counting.
  bool delayed = false;
  // Waits 0.1 s of game time. The 20 paused frames below last at least 0.139 s of real time, at
  // 144 frames a second, so a wait on real time would already have ended.
  w().gm->StartRoutine(w().gm->DelayActoin(0.1f, [&delayed] { delayed = true; }));

  w().Frames(20);
  pause.BtnUnPause();
  EXPECT_TRUE(engine::log::RecentContains("unPause"));
  EXPECT_FALSE(pause.pauseAnchor->activeSelf());
  EXPECT_TRUE(pause.unPauseAnchor->activeSelf());
  const double start = w().RealTime();
  const double gameTime = w().GameTime();
  // Begins with the number shown right after the button. The loop below adds a number each time
  // the label changes, so the list records the whole count in order.
  std::vector<std::string> shown = {pause.unPauseLable->text};
  // Allows about four seconds of frames at any frame rate, one more than the count needs.
  ASSERT_TRUE(w().FramesUntil(
      [&] {
        if (pause.unPauseLable->text != shown.back()) shown.push_back(pause.unPauseLable->text);
        return w().gm->mGameState == E_GameState::RunGame;
      },
      static_cast<int>(4.0 / GetParam())));
  const double took = w().RealTime() - start;
  // The count can only end on a frame, so it may run over by up to one frame but never fall short.
  // The 1e-6 absorbs rounding.
  EXPECT_GE(took, 3.0 - 1e-6);
  EXPECT_LT(took, 3.0 + GetParam() + 1e-6);
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_DOUBLE_EQ(w().GameTime(), gameTime) << "game time stood still";
  EXPECT_FALSE(delayed);
  EXPECT_FLOAT_EQ(engine::Engine::time().timeScale, 1.0f);
  EXPECT_FALSE(UiWorld::Shown(&pause));
  // At least 0.2 s of game time, twice the delay, which is still left in full because no game time
  // passed during the pause.
  w().Frames(static_cast<int>(0.2 / GetParam()) + 1);
  EXPECT_TRUE(delayed) << "game time runs again";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, PauseTest, testing::Values(1.0 / 60.0, 1.0 / 30.0, 1.0 / 144.0),
                         [](const testing::TestParamInfo<double>& p) {
                           // Adding 0.5 rounds to the nearest whole number, so a rate that comes
                           // out just under 144 is not cut to 143.
                           return std::to_string(static_cast<int>(1.0 / p.param + 0.5)) + "fps";
                         });

TEST_F(ScreenTest, EachNumberOfTheCountPopsOnRealTime) {
  w().Start();
  w().StartLevel();
  pinflick::PausePanel& pause = *w().pause;
  pause.Show();
  pause.BtnUnPause();
  engine::Transform& number = pause.unPauseLable->transform();
  auto* pop = pause.unPauseLable->gameObject().GetComponent<engine::TweenScale>();
  // The pause sets the time scale to 0, and a tween on game time would never move.
  EXPECT_TRUE(pop->ignoreTimeScale);
  EXPECT_EQ(number.localScale(), glm::vec3(1.4f)) << "each number starts large";
  // Half a second, so the first number is still showing while its pop ends.
  w().Frames(30);
  EXPECT_NEAR(number.localScale().x, 1.0f, 1e-5f) << "and settles while game time stands still";
  ASSERT_TRUE(w().FramesUntil([&] { return pause.unPauseLable->text == "2"; }, 60));
  // Checked on the very frame the text changes, when the size must have jumped back to large.
  EXPECT_EQ(number.localScale(), glm::vec3(1.4f));
}

TEST_F(ScreenTest, HomeFromThePauseResumesTimeAndReturnsToTheMenuWithTheLevelLoadedAfresh) {
  w().Start(2);
  w().StartLevel();
  // Kept so that the level loaded on the way home can be compared with the one that was played.
  engine::Ref<pinflick::LevelConfig> played = w().gm->currentLevelConfig;
  // One ball is spent, so the three balls found at the end can only come from a fresh load.
  w().gm->ReduceBallNum();
  w().pause->Show();
  w().pause->BtnHome();
  // Has to be undone on this way out too, as the count that normally restores it is never run.
  EXPECT_FLOAT_EQ(engine::Engine::time().timeScale, 1.0f);
  EXPECT_FALSE(UiWorld::Shown(w().pause));
  EXPECT_FALSE(UiWorld::Shown(w().hud));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_EQ(w().gm->mGameState, E_GameState::ReadyGame);
  EXPECT_NE(w().gm->currentLevelConfig.get(), played.get());
  EXPECT_EQ(w().level().levelId, "002");
  EXPECT_EQ(w().level().GetLeftBallNum(), 3);
}

}  // namespace
