// Benchmarks of the game scene: a frame of play, instantiating templates, loading the scene and
// resetting a level. Each benchmark builds its own headless game (see GameFixture) outside the
// timed loop.
#include "bench/game_fixture.h"

#include "core/GameManager.h"
#include "engine/core/game_object.h"
#include "engine/data/template.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <string>

namespace pinflick::bench {
namespace {

// Builds a fixture with level 1 in play; on failure marks the benchmark as failed and returns
// nothing, so that the timed loop never runs.
std::unique_ptr<GameFixture> GameInPlay(benchmark::State& state) {
  try {
    auto fixture = std::make_unique<GameFixture>();
    fixture->StartLevelOne();
    return fixture;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

size_t TreeSize(const engine::GameObject& root) {
  size_t n = 0;
  root.Walk(true, [&](const engine::GameObject&) {
    ++n;
    return true;
  });
  return n;
}

// One frame of play: level 1 running, nothing touched.
void BM_GameSceneFrame(benchmark::State& state) {
  auto game = GameInPlay(state);
  if (!game) return;
  engine::Engine& engine = game->engine();
  for (auto _ : state) engine.RunFrame(kFrame);
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = static_cast<double>(game->scene().objectCount());
}
BENCHMARK(BM_GameSceneFrame);

// Instantiating a template into the running game scene and removing it again at once.
void BM_InstantiateTemplate(benchmark::State& state, const std::string& path) {
  auto game = GameInPlay(state);
  if (!game) return;
  std::shared_ptr<const engine::Template> tmpl;
  try {
    tmpl = game->resources().LoadTemplate(path);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  engine::Scene& scene = game->scene();
  size_t objects = 0;
  for (auto _ : state) {
    engine::GameObject* o = tmpl->Instantiate();
    benchmark::DoNotOptimize(o);
    if (objects == 0) objects = TreeSize(*o);
    engine::DestroyImmediate(o);
    // The Start pass of the next frame is what empties the start queue, where a component removed
    // before its first frame leaves an empty slot; run it here so the queue does not grow with
    // the iteration count.
    scene.RunStarts();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK_CAPTURE(BM_InstantiateTemplate, Bowling, std::string("Bowling"));
BENCHMARK_CAPTURE(BM_InstantiateTemplate, Level001, std::string("Levels/001"));

// Loading the game scene from its file, replacing the one running (whose teardown is part of the
// load). The templates the game has used stay loaded in Resources.
void BM_GameSceneLoad(benchmark::State& state) {
  auto game = GameInPlay(state);
  if (!game) return;
  engine::Engine& engine = game->engine();
  engine::Resources& resources = game->resources();
  for (auto _ : state) engine::LoadScene(engine, resources, "game");
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = static_cast<double>(game->scene().objectCount());
}
BENCHMARK(BM_GameSceneLoad)->Unit(benchmark::kMicrosecond);

// Resetting the level in play: the old level is destroyed and a new one instantiated; the frame
// after it removes the old one and starts the new one.
void BM_LevelReset(benchmark::State& state) {
  auto game = GameInPlay(state);
  if (!game) return;
  engine::Engine& engine = game->engine();
  GameManager* gm = GameManager::Instance.get();
  for (auto _ : state) {
    gm->GameReset();
    engine.RunFrame(kFrame);
  }
  state.SetItemsProcessed(state.iterations());
  if (!gm->currentLevelConfig) state.SkipWithError("no level is loaded after the reset");
}
BENCHMARK(BM_LevelReset)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pinflick::bench

BENCHMARK_MAIN();
