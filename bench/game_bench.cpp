// Benchmarks of the game scene: a frame of play, instantiating templates, loading the scene and
// resetting a level, all with physics running. Each benchmark builds its own headless game (see
// GameFixture) outside the timed loop.
#include "bench/game_fixture.h"

#include "game/core/GameManager.h"
#include "engine/core/game_object.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/data/template.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_system.h"
#include "game/ui/Panels.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace pinflick::bench {
namespace {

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

// The game's own screens as the UI toolkit runs them each frame, headless: a whole frame of the
// game scene (pointer dispatch, layout, the panels' tweens, and the level at rest behind), plus the
// draw list the renderer would ask for (a fresh layout and the batching). Arg 0 is the menu over
// level 1, arg 1 the level map. Counters: widgets placed, quads and draw commands.
void BM_GameScreensUi(benchmark::State& state) {
  auto game = GameInPlay(state);
  if (!game) return;
  GameManager* gm = GameManager::Instance.get();
  gm->GameReset();
  gm->gamePanel->Hide(false);
  gm->menuPanel->Show(false);
  if (state.range(0) == 1) gm->menuPanel->ButtonLevelMap();
  game->RunFrames(60);
  engine::Engine& engine = game->engine();
  engine::UiSystem& ui = game->ui();
  size_t quads = 0, commands = 0;
  for (auto _ : state) {
    engine.RunFrame(kFrame);
    const engine::UiDrawList& list = ui.BuildDrawList();
    quads = list.vertices.size() / 4;
    commands = list.commands.size();
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["widgets"] = static_cast<double>(ui.lastLayout().size());
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_GameScreensUi)->Arg(0)->Arg(1)->ArgName("screen")->Unit(benchmark::kMicrosecond);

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
    // the iteration count. (The physics world's list of objects to rebuild, which every collider
    // made or removed adds to, empties only at a physics step; this loop never steps, so that list
    // grows with the iterations: about 15 MB over 85000 pins, given back at the next step.)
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

// The `levelTemplates` list of the first TemplateManager in a scene file's tree, or null.
nlohmann::json* LevelList(nlohmann::json& node) {
  if (node.is_object()) {
    if (node.value("type", nlohmann::json()) == "TemplateManager" && node.contains("levelTemplates")) {
      return &node["levelTemplates"];
    }
    for (auto& [key, child] : node.items()) {
      if (nlohmann::json* found = LevelList(child)) return found;
    }
  } else if (node.is_array()) {
    for (auto& child : node) {
      if (nlohmann::json* found = LevelList(child)) return found;
    }
  }
  return nullptr;
}

// A copy of the content folder whose game scene lists only the first `levels` levels of the
// catalogue (all the level files stay), made once per process in a folder of its own. Throws when
// the copy cannot be made.
const std::filesystem::path& TrimmedContent(int levels) {
  static std::map<int, std::unique_ptr<TempDir>> copies;
  std::unique_ptr<TempDir>& copy = copies[levels];
  if (!copy) {
    auto made = std::make_unique<TempDir>();
    const std::filesystem::path content = made->path() / "content";
    std::filesystem::copy(PF_BENCH_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const std::filesystem::path sceneFile = content / "scenes" / "game.json";
    nlohmann::json scene = engine::Resources::ReadJson(sceneFile, sceneFile.string());
    nlohmann::json* list = LevelList(scene);
    if (!list || static_cast<int>(list->size()) < levels) {
      throw std::runtime_error("the game scene lists fewer than " + std::to_string(levels) + " levels");
    }
    list->erase(list->begin() + levels, list->end());
    std::ofstream(sceneFile) << scene.dump(2);
    copy = std::move(made);
  }
  return copy->path();
}

// The game scene loaded as at start-up, from a content cache that knows nothing yet (every
// template and file is read again), and run for its first frame, where the current level (level 1)
// is made; arg: how many levels the catalogue lists. Start-up should not grow with the catalogue.
// The previous scene's teardown is part of each load, as in BM_GameSceneLoad.
void BM_GameSceneLoadLevels(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  std::filesystem::path content;
  try {
    content = TrimmedContent(levels) / "content";
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  auto game = GameInPlay(state);
  if (!game) return;
  engine::Engine& engine = game->engine();
  {
    // The one content folder while it lives (it replaces the fixture's as Resources::Get()).
    engine::Resources resources(content);
    try {
      for (auto _ : state) {
        resources.Clear();
        engine::LoadScene(engine, resources, "game");
        engine.RunFrame(kFrame);
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
    if (!GameManager::Instance || !GameManager::Instance->currentLevelConfig)
      state.SkipWithError("no level after the load");
    state.counters["objects"] = static_cast<double>(game->scene().objectCount());
    // Nothing of this content folder outlives it.
    engine.SetScene(nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameSceneLoadLevels)->Arg(8)->Arg(91)->ArgName("levels")->Unit(benchmark::kMicrosecond);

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

// The same reset on a level (level 1, and level 8, the one with the most bodies), run until the new
// level's bodies are in the physics world: they are built at the first physics step after the
// reset, which at 60 frames per second falls in the frame after it five times out of six and one
// frame later otherwise. Counts the frames that took.
void BM_LevelResetWithBodies(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  auto game = GameInPlay(state, level);
  if (!game) return;
  engine::Engine& engine = game->engine();
  GameManager* gm = GameManager::Instance.get();
  int64_t frames = 0;
  for (auto _ : state) {
    gm->GameReset();
    const double stepsBefore = engine.time().fixedTime;
    do {
      engine.RunFrame(kFrame);
      ++frames;
    } while (engine.time().fixedTime == stepsBefore);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["bodies"] = static_cast<double>(game->physics().bodyCount());
  if (!gm->currentLevelConfig) state.SkipWithError("no level is loaded after the reset");
}
BENCHMARK(BM_LevelResetWithBodies)->Arg(1)->Arg(8)->ArgName("level")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pinflick::bench

// Google Benchmark's own main, with one flag of the game's taken out first: --profile.
int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--profile") {
      pinflick::bench::RequestProfile();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
