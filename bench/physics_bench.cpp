// Benchmarks of play with physics: the heaviest level with its pins awake (a frame, one engine
// physics step and one bare Bullet step, so that the engine's share of a step shows), a whole shot
// of level 1 simulated headless, and the memory the headless game holds after it.
#include "bench/game_fixture.h"

#include "engine/input/script.h"
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>

namespace pinflick::bench {
namespace {

// One physics step at the engine's fixed step length.
constexpr float kStep = 0.02f;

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

// A whole shot on level 1, headless, frame by frame at 60 frames per second: the drag, the launch,
// the ball through the pins until it is spent, the fallen pins removed, and the verdict: the level
// is over, or the launch is armed again for the next ball. Wall time per shot; `sim_seconds` is
// the game time simulated per second of wall time, that is how many times faster than real time.
// Setting up each shot (a fresh level 1, started and in play) is not timed. Afterwards the
// process's resident memory (and its peak), the level having been played.
void BM_WholeShotHeadless(benchmark::State& state) {
  auto game = GameInPlay(state, 1);
  if (game) MeasureShots(state, *game, false);
}
BENCHMARK(BM_WholeShotHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
