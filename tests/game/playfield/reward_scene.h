// The game scene of content/ with the widget toolkit taking part in every frame, as in the app:
// laid out (so that effects find where widgets are drawn) and tapped through the pointer, so that
// a handler knows which widget was tapped.
#pragma once

#include "game_scene.h"

#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace playfield_test {

class RewardScene {
 public:
  explicit RewardScene(const fs::path& dataDir, int level = 1) {
    game.emplace(dataDir, level);
    game->engine().AddSystem(&ui);
    game->Frames(2);
  }
  ~RewardScene() {
    game->engine().RemoveSystem(&ui);
    game.reset();
  }
  RewardScene(const RewardScene&) = delete;
  RewardScene& operator=(const RewardScene&) = delete;

  GameScene& g() { return *game; }

  // The `index`-th shown widget whose click calls `handler`, in tree order (as a script's tap
  // counts them); null when there is none.
  engine::GameObject* Widget(const std::string& handler, int index = 0) {
    engine::GameObject* found = nullptr;
    int seen = 0;
    for (const auto& root : game->scene().roots()) {
      root->Walk(false, [&](const engine::GameObject& o) {
        const auto* b = o.GetComponent<engine::Button>();
        if (b && b->enabled() && b->onClick == handler && seen++ == index) found = const_cast<engine::GameObject*>(&o);
        return found == nullptr;
      });
      if (found) break;
    }
    return found;
  }

  // Presses and releases the centre of that widget, a frame each, as a finger would.
  void Tap(const std::string& handler, int index = 0) {
    const std::optional<glm::vec2> at = ui.LocateHandler(handler, index);
    ASSERT_TRUE(at.has_value()) << "no widget on screen calls " << handler;
    const glm::vec2 px = *at * ui.screenSize();
    game->input().PointerDown(px);
    game->Frame();
    game->input().PointerUp(px);
    game->Frame();
  }

  engine::UiSystem ui;
  std::optional<GameScene> game;
};

}  // namespace playfield_test
