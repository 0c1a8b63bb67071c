// Benchmarks of play with physics: the heaviest level with its pins awake (a frame, one engine
// physics step and one bare Bullet step, so that the engine's share of a step shows), a whole shot
// of level 1 simulated headless, and the memory the headless game holds after it.
#include "bench/game_fixture.h"

#include "core/GameManager.h"
#include "engine/core/game_object.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "playfield/Bowling.h"
#include "playfield/LevelConfig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pinflick::bench {
namespace {

// The level with the most bodies in the catalogue: 12 pins and 3 bombs (15 dynamic bodies) and a
// crate; levels 2 and 7 have 10 pins, the others 6.
constexpr int kHeaviestLevel = 8;
// One physics step at the engine's fixed step length.
constexpr float kStep = 0.02f;
// Frames the heaviest level runs with its bodies awake before the measurement, so that the pins
// have come to rest on the ground and their contacts are the steady ones of standing pins.
constexpr int kWarmUpFrames = 60;

// Keeps the level's dynamic bodies (its pins and bombs) awake. Resting bodies fall asleep after a
// while and then cost Bullet almost nothing; after a shot they are all awake, which is the case
// to measure. Each body gets a tiny downward push once (into the ground, so that no pin tips) and
// is woken before every measured step; waking is a lookup per body, a small part of a step.
class AwakeBodies {
 public:
  explicit AwakeBodies(LevelConfig& level) {
    for (engine::Rigidbody* rb : level.gameObject().GetComponentsInChildren<engine::Rigidbody>(false)) {
      if (rb->isKinematic) continue;
      rb->SetVelocity(glm::vec3(0.0f, -0.01f, 0.0f));
      bodies_.emplace_back(rb);
    }
  }

  void Wake() {
    for (auto& rb : bodies_) {
      if (rb) rb->WakeUp();
    }
  }

  size_t count() const { return bodies_.size(); }

 private:
  std::vector<engine::Ref<engine::Rigidbody>> bodies_;
};

// The heaviest level in play, its bodies awake and settled. Returns nothing (and fails the
// benchmark) when the level cannot be put in that state.
struct HeaviestLevel {
  std::unique_ptr<GameFixture> game;
  LevelConfig* level = nullptr;
  std::unique_ptr<AwakeBodies> awake;
  size_t pins = 0;
};

bool SetUpHeaviest(benchmark::State& state, HeaviestLevel& out) {
  out.game = GameInPlay(state, kHeaviestLevel);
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
    out.game->engine().RunFrame(kFrame);
  }
  out.pins = out.level->Pins().size();
  if (out.pins == 0 || out.game->physics().awakeBodyCount() < out.awake->count()) {
    state.SkipWithError("the heaviest level's pins are not standing and awake after the warm-up");
    return false;
  }
  return true;
}

// After the timed loop: the pins must all still stand (none fell and was removed), and the counts
// go into the report.
void ReportHeaviest(benchmark::State& state, HeaviestLevel& h) {
  state.counters["pins"] = static_cast<double>(h.pins);
  state.counters["bodies"] = static_cast<double>(h.game->physics().bodyCount());
  state.counters["awake"] = static_cast<double>(h.game->physics().awakeBodyCount());
  if (h.level->Pins().size() != h.pins) state.SkipWithError("a pin of the heaviest level fell during the run");
}

// One frame of logic and physics on the heaviest level with every pin and bomb awake. At 60
// frames per second and 50 physics steps per second, five frames in six run one step and the
// sixth none, so this is five sixths of a step plus a frame of logic, on average.
void BM_HeaviestLevelFrameAwake(benchmark::State& state) {
  HeaviestLevel h;
  if (!SetUpHeaviest(state, h)) return;
  engine::Engine& engine = h.game->engine();
  for (auto _ : state) {
    h.awake->Wake();
    engine.RunFrame(kFrame);
  }
  state.SetItemsProcessed(state.iterations());
  ReportHeaviest(state, h);
}
BENCHMARK(BM_HeaviestLevelFrameAwake)->Unit(benchmark::kMicrosecond);

// One physics step through the engine on the same level: transforms pushed to the bodies, forces
// applied, the Bullet step, poses written back and the new contacts gathered and dispatched.
void BM_HeaviestLevelFixedStep(benchmark::State& state) {
  HeaviestLevel h;
  if (!SetUpHeaviest(state, h)) return;
  engine::PhysicsWorld& physics = h.game->physics();
  for (auto _ : state) {
    h.awake->Wake();
    physics.FixedStep(kStep);
  }
  state.SetItemsProcessed(state.iterations());
  ReportHeaviest(state, h);
}
BENCHMARK(BM_HeaviestLevelFixedStep)->Unit(benchmark::kMicrosecond);

// One bare Bullet step of the same world, without the engine's work around it. FixedStep over this
// is the engine's overhead on a step.
void BM_HeaviestLevelBulletOnly(benchmark::State& state) {
  HeaviestLevel h;
  if (!SetUpHeaviest(state, h)) return;
  engine::PhysicsWorld& physics = h.game->physics();
  for (auto _ : state) {
    h.awake->Wake();
    physics.StepRawForBenchmark(kStep);
  }
  state.SetItemsProcessed(state.iterations());
  ReportHeaviest(state, h);
}
BENCHMARK(BM_HeaviestLevelBulletOnly)->Unit(benchmark::kMicrosecond);

// A size line of /proc/self/status in MB of 2^20 bytes ("VmRSS": the resident set now; "VmHWM":
// its peak); 0 when it cannot be read.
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

// The player's pull for a straight shot: from 60 % up the screen down to 30 % over 0.3 s.
constexpr const char* kShot = "drag 0.5 0.6 0.5 0.3 0.3\n";
// A shot that has not ended after this much game time is stuck.
constexpr int kMaxShotFrames = 60 * 60;

// A whole shot on level 1, headless, frame by frame at 60 frames per second: the drag, the launch,
// the ball through the pins until it is spent, the fallen pins removed, and the verdict: the level
// is over, or the launch is armed again for the next ball. Wall time per shot; `sim_seconds` is
// the game time simulated per second of wall time, that is how many times faster than real time.
// Setting up each shot (a fresh level 1, started and in play) is not timed. Afterwards the
// process's resident memory (and its peak), the level having been played.
void BM_WholeShotHeadless(benchmark::State& state) {
  auto game = GameInPlay(state, 1);
  if (!game) return;
  const engine::ScriptParse script = engine::ParseScript(kShot, "shot");
  if (!script.error.empty()) {
    state.SkipWithError(script.error.c_str());
    return;
  }
  engine::Engine& engine = game->engine();
  GameManager* gm = GameManager::Instance.get();
  int64_t frames = 0;
  int64_t won = 0;
  for (auto _ : state) {
    state.PauseTiming();
    try {
      game->RestartLevel();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    engine::ScriptPlayer player(script.commands, game->input(), kFrame);
    state.ResumeTiming();

    bool launched = false;
    bool over = false;
    int n = 0;
    while (n < kMaxShotFrames) {
      if (!player.finished()) player.Step();
      engine.RunFrame(kFrame);
      ++n;
      if (gm->mGameState == E_GameState::OverGame) {
        over = true;
        break;
      }
      if (!gm->mCanShootBall) {
        launched = true;
      } else if (launched) {
        break;  // the ball is spent and the next one is armed
      }
    }
    frames += n;
    won += over && gm->currentLevelConfig && gm->currentLevelConfig->GetNeedHitBowlingNum() <= 0;
    if (!launched && !over) {
      state.SkipWithError("the drag did not launch a ball");
      break;
    }
    if (n >= kMaxShotFrames) {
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
BENCHMARK(BM_WholeShotHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
