#include "app/state_dump.h"

#include "game/core/GameManager.h"
#include "engine/input/input.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/sdk/video_playback.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/CameraManager.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ScreenPoint.h"
#include "game/playfield/ShooterPoint.h"
#include "game/ui/Screen.h"
#include "game/ui/PlayHints.h"

#include <cmath>

namespace pinflick {
namespace {

bool IsPanel(const engine::Component& c) { return dynamic_cast<const Screen*>(&c) != nullptr; }

// The type names of the panels shown (on objects active in the hierarchy), in tree order.
nlohmann::json ShownPanels(engine::Scene* scene) {
  nlohmann::json panels = nlohmann::json::array();
  if (!scene) return panels;
  for (const auto& root : scene->roots()) {
    root->Walk(false, [&](const engine::GameObject& o) {
      for (const auto& c : o.components()) {
        if (IsPanel(*c)) panels.push_back(c->typeName());
      }
      return true;
    });
  }
  return panels;
}

// Where the placeholder ball shows on the screen through the game camera as it stands, as [x, y]
// fractions of the screen from its bottom left, as a script gives places: where a pull begins.
// Null when there is no level, no camera or no screen, or the ball is behind the camera.
nlohmann::json LaunchSpotOnScreen(const LevelConfig* level) {
  if (!level || !engine::Input::Exists()) return nullptr;
  const engine::Input& input = engine::Input::Get();
  const glm::vec2 screen(static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight()));
  const auto at = ScreenPointOf(level->LaunchSpot(), screen);
  if (!at) return nullptr;
  // Four places: a tenth of a pixel on any phone, and a file that is not rewritten for less.
  auto rounded = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
  return nlohmann::json::array({rounded(at->x / screen.x), rounded(at->y / screen.y)});
}

}  // namespace

nlohmann::json DumpState(engine::Engine& engine) {
  nlohmann::json j = nlohmann::json::object();
  GameManager* gm = GameManager::Instance.get();
  j["scene"] = engine.scene() ? engine.scene()->name() : "";
  j["state"] = gm ? std::string(GameStateName(gm->mGameState)) : "";
  j["currentLevel"] = GameManager::CurrentLevel();
  j["coins"] = TarvoGameManager::Coin();
  j["score"] = gm ? gm->mGameScore : 0;
  LevelConfig* level = gm ? gm->currentLevelConfig.get() : nullptr;
  j["ballsLeft"] = level ? level->GetLeftBallNum() : 0;
  j["pinsStanding"] = level ? static_cast<int>(level->Pins().size()) : 0;
  j["initPins"] = level ? level->initHitBowlingNums : 0;
  j["canShoot"] = gm ? gm->mCanShootBall : false;
  j["launchSpot"] = LaunchSpotOnScreen(level);
  j["charId"] = GameManager::CurrentCharId();
  j["seed"] = engine.random().seed();
  j["style"] = gm ? std::string(engine::EnumNames<GameStyle>::names[static_cast<size_t>(gm->gameStyle)]) : "";
  j["activePanels"] = ShownPanels(engine.scene());
  // The ball in flight, by its mesh ("" between shots): which ball skin a launch used.
  BowlingBall* ball = FlickControl::mInstance ? FlickControl::mInstance->GetBowlingBall() : nullptr;
  const auto* ballMesh = ball ? ball->gameObject().GetComponent<engine::MeshFilter>() : nullptr;
  j["ballInPlay"] = ballMesh ? ballMesh->mesh.path : "";
  // The ball the launch spot is dressed as, by catalogue id (also while a screen or a shot hides it).
  const ShooterPoint* spot = gm ? gm->LaunchSpot() : nullptr;
  j["launchBall"] = spot ? spot->shownBallId() : "";
  j["timeScale"] = engine::Engine::time().timeScale;
  // A video advert on screen: "playing" during its countdown, "closable" once closing earns the reward.
  const engine::sdk::VideoPlayback* video = engine::sdk::VideoPlayback::Current();
  j["video"] = !video ? "" : video->countdownDone() ? "closable" : "playing";
  // The hint or tip on screen over the play field, "" when none.
  j["hint"] = PlayHints::Instance ? PlayHints::Instance->ShownText() : "";
  j["soundOff"] = TarvoGameManager::SoundOff;
  j["vibrate"] = TarvoGameManager::Vibrate;
  return j;
}

}  // namespace pinflick
