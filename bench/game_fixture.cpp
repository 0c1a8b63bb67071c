#include "bench/game_fixture.h"

#include "game/core/GameManager.h"
#include "game/core/Register.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/sdk/analytics.h"
#include "engine/store/player_prefs.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/Panels.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace pinflick::bench {
namespace {

// Frames the game scene runs before the start button is pressed, and after it: the start waits
// half a second of game time before the level is in play.
constexpr int kSettleFrames = 3;
constexpr int kStartFrames = 40;
// Frames the heaviest level runs with its bodies awake before a measurement, so that the pins
// have come to rest on the ground and their contacts are the steady ones of standing pins.
constexpr int kWarmUpFrames = 60;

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

GameFixture::GameFixture(Rendering rendering)
    : store_(dataDir_.path()), resources_(PF_BENCH_CONTENT_DIR), scenes_(engine_, resources_) {
  // Warnings and errors still show; the game's chatter would only bury the figures.
  engine::log::SetConsoleLevel(spdlog::level::warn);
  // The analytics log goes to the data folder, as the game's does, not to the current folder.
  engine::analytics::SetDataFolder(dataDir_.path());
  scenes_.SetDeterministic(true);
  engine_.AddSystem(&scenes_);
  engine_.AddSystem(&input_);
  engine_.AddSystem(&ui_);
  engine_.AddSystem(&physics_);
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterGameTypes(); });
  engine_.random().Seed(1);
  if (rendering == Rendering::Offscreen) {
    try {
      OpenWindowAndRenderer();
    } catch (...) {
      // The destructor does not run for a fixture that failed to construct.
      RemoveSystems();
      throw;
    }
  }
}

void GameFixture::OpenWindowAndRenderer() {
  // The offscreen driver unless the caller chose another: the benchmarks also run where there is
  // no display (CI's bench_smoke).
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  engine::WindowOptions options;
  options.offscreen = true;
  if (!window_.Open(options, &error)) throw NoGlContext("no GL context: " + error);
  auto renderer = std::make_unique<engine::Renderer>();
  if (!renderer->Init(window_.drawableWidth(), window_.drawableHeight(), engine::Quality::High, &error)) {
    throw NoGlContext("no GL context for the renderer: " + error);
  }
  renderer_ = std::move(renderer);
  engine_.AddSystem(renderer_.get());
  input_.SetScreenSize(window_.drawableWidth(), window_.drawableHeight());
  ui_.SetScreenSize(window_.drawableWidth(), window_.drawableHeight());
}

void GameFixture::RemoveSystems() {
  if (renderer_) engine_.RemoveSystem(renderer_.get());
  engine_.RemoveSystem(&physics_);
  engine_.RemoveSystem(&input_);
  engine_.RemoveSystem(&ui_);
  engine_.RemoveSystem(&scenes_);
}

GameFixture::~GameFixture() {
  // The scene goes while the systems, the content folder and the store are all still there; the
  // renderer's GL objects go (the members' teardown) while the window's context is still current.
  engine_.SetScene(nullptr);
  RemoveSystems();
}

engine::Scene& GameFixture::scene() {
  if (!engine_.scene()) throw std::logic_error("no scene is active");
  return *engine_.scene();
}

void GameFixture::Frame() {
  if (!renderer_) {
    engine_.RunFrame(kFrame);
    return;
  }
  // What the events say (the hidden window counts as in the background) changes nothing here:
  // the fixture runs on the virtual clock, as the app's offscreen runs do.
  window_.PumpEvents(input_);
  engine_.RunFrame(kFrame);
  {
    const engine::ProfileScope timed(engine_.profile(), engine::ProfileRow::CpuPresent);
    window_.Present();
  }
  if (engine::FrameProfile* profile = engine_.profile()) profile->EndFrame();
}

void GameFixture::RunFrames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void GameFixture::FinishGl() {
  if (renderer_) glFinish();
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
  // As the end panel's replay does: the panel goes first, or its veil would take the next drag.
  if (gm->endPanel) gm->endPanel->Hide(false);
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

std::unique_ptr<GameFixture> GameInPlay(benchmark::State& state, int level, Rendering rendering) {
  try {
    auto fixture = std::make_unique<GameFixture>(rendering);
    fixture->StartLevel(level);
    return fixture;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

AwakeBodies::AwakeBodies(LevelConfig& level) {
  for (engine::Rigidbody* rb : level.gameObject().GetComponentsInChildren<engine::Rigidbody>(false)) {
    if (rb->isKinematic) continue;
    rb->SetVelocity(glm::vec3(0.0f, -0.01f, 0.0f));
    bodies_.emplace_back(rb);
  }
}

void AwakeBodies::Wake() {
  for (auto& rb : bodies_) {
    if (rb) rb->WakeUp();
  }
}

bool SetUpHeaviest(benchmark::State& state, HeaviestLevel& out, Rendering rendering) {
  out.game = GameInPlay(state, kHeaviestLevel, rendering);
  if (!out.game) return false;
  GameManager* gm = GameManager::Instance.get();
  out.level = gm->currentLevelConfig.get();
  if (!out.level) {
    state.SkipWithError("the heaviest level is not loaded");
    return false;
  }
  out.awake = std::make_unique<AwakeBodies>(*out.level);
  for (int i = 0; i < kWarmUpFrames; ++i) {
    out.awake->Wake();
    out.game->Frame();
  }
  out.game->FinishGl();
  out.pins = out.level->Pins().size();
  if (out.pins == 0 || out.game->physics().awakeBodyCount() < out.awake->count()) {
    state.SkipWithError("the heaviest level's pins are not standing and awake after the warm-up");
    return false;
  }
  return true;
}

bool& ProfileFlag() {
  static bool on = false;
  return on;
}

bool ProfileRequested() { return ProfileFlag(); }
void RequestProfile() { ProfileFlag() = true; }

ProfiledFrames::ProfiledFrames(benchmark::State& state, GameFixture& game) : state_(state), game_(game) {
  if (!ProfileRequested()) return;
  profile_ = std::make_unique<engine::FrameProfile>();
  game_.engine().SetProfile(profile_.get());
}

ProfiledFrames::~ProfiledFrames() {
  if (!profile_) return;
  game_.engine().SetProfile(nullptr);
  for (size_t i = 0; i < engine::kProfileRows; ++i) {
    const auto row = static_cast<engine::ProfileRow>(i);
    const engine::ProfileStats s = profile_->Stats(row);
    if (s.samples == 0) continue;
    std::string name(engine::ProfileRowName(row));
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    state_.counters[name + "_ms"] = s.median * 1e3;
  }
  // Before the benchmark's own line, which is printed once it returns.
  std::fprintf(stderr, "%s", profile_->Table().c_str());
}

void ReportHeaviest(benchmark::State& state, HeaviestLevel& h) {
  state.counters["pins"] = static_cast<double>(h.pins);
  state.counters["bodies"] = static_cast<double>(h.game->physics().bodyCount());
  state.counters["awake"] = static_cast<double>(h.game->physics().awakeBodyCount());
  if (h.level->Pins().size() != h.pins) state.SkipWithError("a pin of the heaviest level fell during the run");
}

ShotOutcome PlayShot(GameFixture& game, engine::ScriptPlayer& player, bool finishGl) {
  GameManager* gm = GameManager::Instance.get();
  ShotOutcome out;
  while (out.frames < kMaxShotFrames) {
    if (!player.finished()) player.Step();
    game.Frame();
    if (finishGl) game.FinishGl();
    ++out.frames;
    if (gm->mGameState == E_GameState::OverGame) {
      out.over = true;
      break;
    }
    if (!gm->mCanShootBall) {
      out.launched = true;
    } else if (out.launched) {
      break;  // the ball is spent and the next one is armed
    }
  }
  out.won = out.over && gm->currentLevelConfig && gm->currentLevelConfig->GetNeedHitBowlingNum() <= 0;
  return out;
}

double StatusMegabytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    const double kb = std::stod(line.substr(field.size() + 1));
    return kb / 1024.0;
  }
  return 0.0;
}

void MeasureShots(benchmark::State& state, GameFixture& game, bool drawn) {
  const engine::ScriptParse script = engine::ParseScript(kStraightShot, "shot");
  if (!script.error.empty()) {
    state.SkipWithError(script.error.c_str());
    return;
  }
  int64_t frames = 0;
  int64_t won = 0;
  for (auto _ : state) {
    state.PauseTiming();
    try {
      game.RestartLevel();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    if (drawn) game.FinishGl();
    engine::ScriptPlayer player(script.commands, game.input(), kFrame);
    state.ResumeTiming();

    const ShotOutcome shot = PlayShot(game, player, drawn);
    frames += shot.frames;
    won += shot.won;
    if (!shot.launched && !shot.over) {
      state.SkipWithError("the drag did not launch a ball");
      break;
    }
    if (shot.frames >= kMaxShotFrames) {
      state.SkipWithError("the shot did not end within a minute of game time");
      break;
    }
  }
  const double simulated = static_cast<double>(frames) * kFrame;
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["won"] = benchmark::Counter(static_cast<double>(won), benchmark::Counter::kAvgIterations);
  state.counters["rss_MB"] = StatusMegabytes("VmRSS");
  state.counters["peak_rss_MB"] = StatusMegabytes("VmHWM");
}

}  // namespace pinflick::bench
