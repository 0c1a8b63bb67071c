// The game's button click on every widget with a click sound: the toolkit knows nothing of the
// game, so the sound manager hands it the click when the game scene comes up.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/playfield/SoundManager.h"
#include "log_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pf_test_support::LogLinesWith;

TEST(ClickSoundTest, AClickSoundsTheGamesButtonClickAndAPressThatSlidesOffDoesNot) {
  engine::Engine engine;
  engine::Input input;
  engine::UiSystem ui;
  engine.AddSystem(&input);
  engine.AddSystem(&ui);
  input.SetScreenSize(720, 1280);
  engine.SetScene(std::make_unique<engine::Scene>("game"));
  engine::Scene& scene = *engine.scene();

  auto* sounds = scene.CreateObject("SoundManager")->AddComponent<pinflick::SoundManager>();
  sounds->buttonClick = engine::AssetRef{"sounds/click-test.json"};
  engine::GameObject* canvas = scene.CreateObject("Canvas");
  auto* root = canvas->AddComponent<engine::UiCanvas>();
  root->anchorMin = {0, 0};
  root->anchorMax = {1, 1};
  root->size = {0, 0};
  engine::GameObject* button = scene.CreateObject("Play", &canvas->transform());
  button->AddComponent<engine::Widget>()->size = {300, 120};
  button->AddComponent<engine::Button>();
  auto* own = button->AddComponent<engine::ClickSound>();
  own->clip = engine::AssetRef{"sounds/own-test.json"};

  const int before = LogLinesWith("sound sounds/click-test.json");
  input.PointerDown({360, 640});
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(LogLinesWith("sound sounds/click-test.json"), before) << "a press is not yet a click";
  input.PointerUp({360, 640});
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(LogLinesWith("sound sounds/click-test.json"), before + 1);

  // A press that slides off the button before it is let go is no click.
  input.PointerDown({360, 640});
  engine.RunFrame(1.0 / 60);
  input.PointerMove({700, 100});
  input.PointerUp({700, 100});
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(LogLinesWith("sound sounds/click-test.json"), before + 1);
  engine.SetScene(nullptr);
}

}  // namespace
