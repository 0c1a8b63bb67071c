// A running engine with an empty scene over a content folder, for tests that put the game's
// components together in code, and writers for the small templates those tests load. The game's
// statics are fresh for the world's life, as in a run of the game.
#pragma once

#include "game/core/GameStatics.h"
#include "game/core/GameTypes.h"
#include "game/core/Register.h"
#include "engine/core/engine.h"
#include "engine/data/resources.h"
#include "game_test_support.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace game_test {

class GameWorld {
 public:
  explicit GameWorld(const fs::path& contentRoot) : resources_(contentRoot) {
    pinflick::RegisterGameTypes();
    engine_.SetScene(std::make_unique<engine::Scene>("test"));
  }

  engine::Engine& engine() { return engine_; }
  engine::Scene& scene() { return *engine_.scene(); }
  engine::Resources& resources() { return resources_; }
  void Frames(int n) { RunFrames(engine_, n); }

  template <class T>
  T* Add(const std::string& objectName, engine::Transform* parent = nullptr) {
    return scene().CreateObject(objectName, parent)->AddComponent<T>();
  }

 private:
  pinflick::GameStatics statics_;
  engine::Resources resources_;
  engine::Engine engine_;
};

// A level template: a LevelConfig with `pins` pins under its pin group and `balls` balls.
inline nlohmann::json LevelTemplate(const std::string& levelId, int pins, int balls) {
  const std::string root = "Level_" + levelId;
  nlohmann::json pinNodes = nlohmann::json::array();
  for (int i = 0; i < pins; ++i) {
    pinNodes.push_back({{"name", "Pin" + std::to_string(i)},
                        {"position", {0.4 * (i % 4), 0, 4 + 0.7 * (i / 4)}},
                        {"components", {{{"type", "Bowling"}}}}});
  }
  return {{"name", root},
          {"components",
           {{{"type", "LevelConfig"},
             {"levelId", levelId},
             {"mBallNums", balls},
             {"bowlingAnchor", root + "/BowlingAnchor"}}}},
          {"children", {{{"name", "BowlingAnchor"}, {"children", pinNodes}}}}};
}

inline nlohmann::json BallTemplate(const std::string& name) {
  return {{"name", name}, {"components", {{{"type", "BowlingBall"}}}}};
}

inline pinflick::PlayerData Ball(const std::string& id, bool unlocked, const std::string& ballTemplate) {
  pinflick::PlayerData p;
  p.id = id;
  p.price = unlocked ? "0" : "200";
  p.unlocked = unlocked;
  p.ballTemplate = engine::TemplateRef(ballTemplate);
  return p;
}

// Levels/001 .. Levels/091 (ids "001".."091", one pin and three balls each) and the balls
// Balls/Ball_001, Balls/Ball_002 and Balls/Ball_002_Late; written once per run and shared.
inline const fs::path& CatalogueContent() {
  static const fs::path root = [] {
    const fs::path dir = pf_test_support::ProcessFolder("game_tests", "catalogue_content");
    for (int n = 1; n <= 91; ++n) {
      const std::string id = pinflick::ThreeDigitId(n);
      WriteJson(dir / "templates" / "Levels" / (id + ".json"), LevelTemplate(id, 1, 3));
    }
    for (const char* ball : {"Ball_001", "Ball_002", "Ball_002_Late"}) {
      WriteJson(dir / "templates" / "Balls" / (std::string(ball) + ".json"), BallTemplate(ball));
    }
    return dir;
  }();
  return root;
}

}  // namespace game_test
