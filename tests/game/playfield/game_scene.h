// The game scene of content/ with real physics, set up the way the app sets it up (engine, content,
// scene manager, input, physics, the player's store, the game's types) but loaded directly, without
// the start-up scene and its loading bar, on headless 1/60 s frames.
#pragma once

#include "game/core/GameManager.h"
#include "game/core/Register.h"
#include "engine/core/engine.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "game_test_support.h"
#include "playfield_support.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/Panels.h"

#include "frame_stepping.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace playfield_test {

namespace fs = std::filesystem;
using game_test::kFrame;

inline const fs::path kContent = PF_TEST_CONTENT_DIR;

class GameScene : public pf_test_support::FrameStepping<GameScene> {
 public:
  // The game scene with `level` as the current level, in the menu after a few frames.
  GameScene(const fs::path& dataDir, int level, uint64_t seed = 7)
      : prefs_(Prepared(dataDir) / "prefs.db"), resources_(kContent), scenes_(engine_, resources_) {
    scenes_.SetDeterministic(true);
    engine_.AddSystem(&scenes_);
    engine_.AddSystem(&input_);
    engine_.AddSystem(&physics_);
    pinflick::RegisterGameTypes();
    engine_.random().Seed(seed);
    pinflick::GameManager::SetCurrentLevel(level);
    engine::LoadScene(engine_, resources_, "game");
    Frames(3);
  }
  ~GameScene() {
    // The scene goes while every system it talks to is still there.
    engine_.SetScene(nullptr);
    engine_.RemoveSystem(&physics_);
    engine_.RemoveSystem(&input_);
    engine_.RemoveSystem(&scenes_);
  }
  GameScene(const GameScene&) = delete;
  GameScene& operator=(const GameScene&) = delete;

  engine::Engine& engine() { return engine_; }
  engine::Scene& scene() { return *engine_.scene(); }
  engine::Input& input() { return input_; }
  engine::PhysicsWorld& physics() { return physics_; }
  pinflick::GameManager& gm() { return *pinflick::GameManager::Instance; }
  pinflick::LevelConfig& level() { return *gm().currentLevelConfig; }
  pinflick::FlickControl& flick() { return *pinflick::FlickControl::mInstance; }
  // The ball in play, or null.
  pinflick::BowlingBall* ball() { return flick().GetBowlingBall(); }
  double now() const { return engine::Engine::time().time; }

  void Frame() { engine_.RunFrame(kFrame); }

  // The menu's start button, then the half second until the level is in play.
  void Start() {
    gm().menuPanel->ButtonStartGame();
    Frames(30);
  }

  // Plays an input script (fractions of the screen) frame by frame to its end, as the app does.
  void Play(const std::string& script) {
    engine::ScriptParse parse = engine::ParseScript(script, "script");
    ASSERT_EQ(parse.error, "");
    engine::ScriptPlayer player(std::move(parse.commands), input_, kFrame);
    while (!player.finished()) {
      player.Step();
      Frame();
    }
    ASSERT_EQ(player.error(), "");
  }

  // A drag in pixels: press at `from`, move along the straight line one step per frame for
  // `frames` frames, release at `to` (the way a script's drag feeds the pointer).
  void Drag(glm::vec2 from, glm::vec2 to, int frames = 18) {
    input_.PointerDown(from);
    Frame();
    for (int k = 1; k <= frames; ++k) {
      input_.PointerMove(from + (to - from) * (static_cast<float>(k) / static_cast<float>(frames)));
      Frame();
    }
    input_.PointerUp(to);
    Frame();
  }

  // A point of the screen given as fractions, in pixels.
  glm::vec2 At(float x, float y) const {
    return {x * static_cast<float>(input_.screenWidth()), y * static_cast<float>(input_.screenHeight())};
  }

  // Runs until the ball in play is spent and removed; false when it still rolls after `limit`
  // frames. `lastSeen` gets where it was in the last frame it was there.
  bool SpendBall(int limit = 1200, glm::vec3* lastSeen = nullptr) {
    for (int i = 0; i < limit && ball(); ++i) {
      if (lastSeen) *lastSeen = ball()->transform().position();
      Frame();
    }
    return ball() == nullptr;
  }

  // Runs until the gate opens again, a revive is offered or the level is over; false when none of
  // them happens within 2 s.
  bool NextTurn() {
    return FramesUntil(
        [&] { return gm().mCanShootBall || gm().mGameState != pinflick::E_GameState::RunGame || gm().isReviveShow; },
        120);
  }

  // A drag to (x, 0.3) from (0.5, 0.6), the ball spent and the turn handed back.
  void Shoot(float endX) {
    Drag(At(0.5f, 0.6f), At(endX, 0.3f));
    ASSERT_TRUE(SpendBall()) << "the ball was never spent";
    ASSERT_TRUE(NextTurn()) << "the turn never came back";
  }

  template <class F>
  LateCall& InLateUpdate(F&& call) {
    auto* c = scene().CreateObject("LateCall")->AddComponent<LateCall>();
    c->call = std::forward<F>(call);
    return *c;
  }

  // Removes (and scores) `n` of the standing pins by hand, back row first, then runs a frame.
  void RemovePins(int n) {
    std::vector<engine::Ref<pinflick::Bowling>> pins;
    for (auto* p : level().Pins()) pins.emplace_back(p);
    for (int i = 0; i < n && i < static_cast<int>(pins.size()); ++i) pins[pins.size() - 1 - i]->DestroySelf();
    Frame();
  }

  int score() { return gm().mGameScore; }
  int standing() { return static_cast<int>(level().Pins().size()); }
  bool fakeBallShown() { return level().fakeBall && level().fakeBall->activeSelf(); }

 private:
  static const fs::path& Prepared(const fs::path& dir) {
    fs::create_directories(dir);
    return dir;
  }

  game_test::InstalledStore prefs_;
  engine::Engine engine_;
  engine::Resources resources_;
  engine::SceneManager scenes_;
  engine::Input input_;
  engine::PhysicsWorld physics_;
};

// Where a drag from (0.5, 0.6) to (x, 0.3) sends the ball on levels 1 and 2: 0.5 is straight up the
// lane (a strike on level 1); a little to the right of it the ball clips the pins on their left;
// 0.545 and more it passes them all and falls off the end.
inline constexpr float kStraight = 0.5f;
inline constexpr float kWide = 0.55f;

}  // namespace playfield_test
