#include "bench/game_fixture.h"

#include "core/GameManager.h"
#include "core/Register.h"
#include "engine/core/log.h"
#include "engine/store/player_prefs.h"
#include "ui/Panels.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

namespace pinflick::bench {
namespace {

// Frames the game scene runs before the start button is pressed, and after it: the start waits
// half a second of game time before the level is in play.
constexpr int kSettleFrames = 3;
constexpr int kStartFrames = 40;

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pinflick-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder from " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

InstalledStore::InstalledStore(const std::filesystem::path& dataDir)
    : store_(std::make_unique<engine::PrefsStore>(dataDir / "prefs.db")) {
  engine::PlayerPrefs::Install(store_.get());
}

InstalledStore::~InstalledStore() { engine::PlayerPrefs::Install(nullptr); }

GameFixture::GameFixture()
    : store_(dataDir_.path()), resources_(PF_BENCH_CONTENT_DIR), scenes_(engine_, resources_) {
  // Warnings and errors still show; the game's chatter would only bury the figures.
  engine::log::SetConsoleLevel(spdlog::level::warn);
  scenes_.SetDeterministic(true);
  engine_.AddSystem(&scenes_);
  engine_.AddSystem(&input_);
  engine_.AddSystem(&physics_);
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterGameTypes(); });
  engine_.random().Seed(1);
}

GameFixture::~GameFixture() {
  // The scene goes while the systems, the content folder and the store are all still there.
  engine_.SetScene(nullptr);
  engine_.RemoveSystem(&physics_);
  engine_.RemoveSystem(&input_);
  engine_.RemoveSystem(&scenes_);
}

engine::Scene& GameFixture::scene() {
  if (!engine_.scene()) throw std::logic_error("no scene is active");
  return *engine_.scene();
}

void GameFixture::RunFrames(int count) {
  for (int i = 0; i < count; ++i) engine_.RunFrame(kFrame);
}

void GameFixture::StartLevel(int level) {
  GameManager::SetCurrentLevel(level);
  engine::LoadScene(engine_, resources_, "game");
  RunFrames(kSettleFrames);
  GameManager* gm = GameManager::Instance.get();
  if (!gm || !gm->menuPanel) throw std::runtime_error("the game scene has no game manager with a menu");
  if (!gm->currentLevelConfig) throw std::runtime_error("the game scene did not load level " + std::to_string(level));
  PressStartAndWait();
}

void GameFixture::RestartLevel() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || !gm->menuPanel) throw std::runtime_error("no game is running to restart");
  gm->GameReset();
  // The frame after the reset removes the old level and starts the new one.
  RunFrames(1);
  if (!gm->currentLevelConfig) throw std::runtime_error("no level is loaded after the reset");
  PressStartAndWait();
}

void GameFixture::PressStartAndWait() {
  GameManager* gm = GameManager::Instance.get();
  gm->menuPanel->ButtonStartGame();
  RunFrames(kStartFrames);
  if (gm->mGameState != E_GameState::RunGame) {
    throw std::runtime_error("level " + std::to_string(GameManager::currentLevel) + " is not in play after the start");
  }
}

std::unique_ptr<GameFixture> GameInPlay(benchmark::State& state, int level) {
  try {
    auto fixture = std::make_unique<GameFixture>();
    fixture->StartLevel(level);
    return fixture;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

}  // namespace pinflick::bench
