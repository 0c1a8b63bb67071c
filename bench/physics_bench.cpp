// Benchmarks of play with physics: the heaviest level with its pins awake (a frame, one engine
// physics step and one bare Bullet step, so that the engine's share of a step shows), a whole shot
// of level 1 simulated headless, and the memory the headless game holds after it; and a field of
// 1000 pins of its own: a step with all of them asleep (beside the bare Bullet step) and a reset.
#include "bench/game_fixture.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>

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

// A thousand pins at rest -------------------------------------------------------------------------

namespace pinflick::bench {
namespace {

// A world of its own: the engine with an empty scene and the physics world, a floor, and rows of
// pins made as the game's pin is (two cylinders, its weight and its centre of mass well above the
// base), far enough apart that none touches another.
class PinField {
 public:
  static constexpr int kPins = 1000;

  PinField() {
    engine_.AddSystem(&physics_);
    engine_.SetScene(std::make_unique<engine::Scene>("pins"));
    engine::GameObject* floor = engine_.scene()->CreateObject("Floor");
    floor->transform().SetLocalPosition({0.0f, -0.5f, 0.0f});
    floor->AddComponent<engine::BoxCollider>()->size = {80.0f, 1.0f, 80.0f};
  }
  PinField(const PinField&) = delete;
  PinField& operator=(const PinField&) = delete;

  engine::Engine& engine() { return engine_; }
  engine::PhysicsWorld& physics() { return physics_; }

  // A level's worth of pins under one root, made inactive (no body yet) so that making the objects
  // is not part of what is measured; activating the root brings their bodies in at the next step.
  engine::GameObject* MakeLevel() {
    engine::GameObject* root = engine_.scene()->CreateObject("Level");
    root->SetActive(false);
    for (int i = 0; i < kPins; ++i) {
      engine::GameObject* pin = engine_.scene()->CreateObject("Pin", &root->transform());
      pin->transform().SetLocalPosition(
          {-20.0f + 1.0f * static_cast<float>(i % 40), 0.0f, -12.0f + 1.0f * static_cast<float>(i / 40)});
      auto* rb = pin->AddComponent<engine::Rigidbody>();
      rb->mass = 2.5f;
      rb->drag = 0.1f;
      rb->angularDrag = 0.3f;
      rb->centerOfMass = {0.0f, 0.36f, 0.0f};
      auto* body = pin->AddComponent<engine::CylinderCollider>();
      body->radius = 0.16f;
      body->height = 0.62f;
      body->center = {0.0f, 0.31f, 0.0f};
      auto* neck = pin->AddComponent<engine::CylinderCollider>();
      neck->radius = 0.08f;
      neck->height = 0.38f;
      neck->center = {0.0f, 0.81f, 0.0f};
    }
    return root;
  }

  // One frame of exactly one physics step.
  void Step() { engine_.RunFrame(static_cast<double>(engine_.time().fixedDeltaTime)); }

  // Runs until every pin sleeps; false if they have not after a minute of game time.
  bool Settle() {
    for (int i = 0; i < 3000; ++i) {
      Step();
      if (i > 10 && physics_.awakeBodyCount() == 0) return true;
    }
    return false;
  }

 private:
  // Declared first, so that the scene's teardown (in the engine's destructor) still finds the world.
  engine::PhysicsWorld physics_;
  engine::Engine engine_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One engine physics step with 1000 pins asleep on the floor, and nothing else moving: what a
// level costs while the player aims. Each iteration also runs one bare Bullet step of the same
// world, untimed, right after the engine's; `bullet_ratio` is the engine's step over the bare one
// (both summed over the run, so that a busy machine slows the two alike).
void BM_SleepingPinsStep(benchmark::State& state) {
  PinField field;
  field.MakeLevel()->SetActive(true);
  if (!field.Settle()) {
    state.SkipWithError("the pins did not fall asleep");
    return;
  }
  engine::PhysicsWorld& physics = field.physics();
  std::chrono::steady_clock::duration engineTime{}, bulletTime{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    physics.FixedStep(kStep);
    const auto t1 = std::chrono::steady_clock::now();
    physics.StepRawForBenchmark(kStep);
    const auto t2 = std::chrono::steady_clock::now();
    engineTime += t1 - t0;
    bulletTime += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["bullet_ratio"] = Seconds(engineTime) / Seconds(bulletTime);
  state.counters["bodies"] = static_cast<double>(physics.bodyCount());
  state.counters["awake"] = static_cast<double>(physics.awakeBodyCount());
}
BENCHMARK(BM_SleepingPinsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The bare Bullet step of the same world alone.
void BM_SleepingPinsBulletOnly(benchmark::State& state) {
  PinField field;
  field.MakeLevel()->SetActive(true);
  if (!field.Settle()) {
    state.SkipWithError("the pins did not fall asleep");
    return;
  }
  engine::PhysicsWorld& physics = field.physics();
  for (auto _ : state) physics.StepRawForBenchmark(kStep);
  state.counters["awake"] = static_cast<double>(physics.awakeBodyCount());
}
BENCHMARK(BM_SleepingPinsBulletOnly)->Unit(benchmark::kMicrosecond);

// Resets 1000 pins over and over: the old level's pins, resting on the floor after a step, are
// replaced by `reset(field, old, next)` with the next level's, in the same places. Making the next
// level's objects (inactive) is not timed.
template <class Reset>
void MeasureResets(benchmark::State& state, Reset reset) {
  PinField field;
  engine::GameObject* level = field.MakeLevel();
  level->SetActive(true);
  field.Step();
  for (auto _ : state) {
    state.PauseTiming();
    engine::GameObject* next = field.MakeLevel();
    state.ResumeTiming();
    reset(field, level, next);
    level = next;
  }
  state.SetItemsProcessed(state.iterations() * PinField::kPins);
  state.counters["bodies"] = static_cast<double>(field.physics().bodyCount());
}

// A level reset with 1000 pins, the physics of it. The game destroys the old level at the end of a
// frame and builds the new bodies at the next step; here the old level goes at once
// (DestroyImmediate, which takes its bodies out of the world) and a ray cast builds the new bodies
// (as any query does), so that the step after, which is Bullet's, is left out.
void BM_ResetThousandPins(benchmark::State& state) {
  MeasureResets(state, [&state](PinField& field, engine::GameObject* old, engine::GameObject* next) {
    engine::DestroyImmediate(old);
    next->SetActive(true);
    benchmark::DoNotOptimize(field.physics().Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, ~0u));
    state.PauseTiming();
    field.Step();  // the new pins touch the floor, as the old ones did
    state.ResumeTiming();
  });
}
BENCHMARK(BM_ResetThousandPins)->Unit(benchmark::kMillisecond);

// The whole frame of that reset as the game runs it: the old level destroyed, the next one
// activated, and the frame after it, whose step removes the old bodies, builds the new ones and
// steps the 1000 new pins (awake, as new bodies are) once, and which then frees the old objects.
void BM_ResetThousandPinsFrame(benchmark::State& state) {
  MeasureResets(state, [](PinField& field, engine::GameObject* old, engine::GameObject* next) {
    engine::Destroy(old);
    next->SetActive(true);
    field.Step();
  });
}
BENCHMARK(BM_ResetThousandPinsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pinflick::bench
