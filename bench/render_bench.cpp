// Benchmarks with rendering on: the start-up from nothing to the first drawn frame (of the start-up
// scene, and of the game scene with its level), a drawn frame of the heaviest level and one of no
// scene at all (the renderer's fixed cost), and a whole shot of level 1 drawn frame by frame with
// the memory the process holds after it.
//
// They draw into an offscreen window (SDL's offscreen video driver, no display needed); GL stays
// on the benchmark's main thread. Where the GL is Mesa's software rasteriser (llvmpipe, as on the
// development machine and in CI) the drawing is done by the driver's worker threads on the CPU,
// so these benchmarks report the CPU time of the whole process, all its threads
// (MeasureProcessCPUTime: Google Benchmark's default counts the main thread only); the wall time is
// the Time column, and it decides the iteration counts. Every measured frame ends with glFinish, so
// that the GL work of a frame is counted in the iteration that asked for it rather than in a
// later one. Without a GL context the benchmarks are skipped with the reason. With --profile
// (pinflick_bench --profile ...) the drawn frames of the heaviest level and of the shot are also
// timed pass by pass and system by system: each row's median in the counters, the table on
// standard error.
#include "bench/game_fixture.h"

#include "game/core/GameManager.h"
#include "engine/input/script.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/MenuPanel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

namespace pinflick::bench {
namespace {

// The start-up scene's loading bar needs well under 400 frames on the virtual clock.
constexpr int kMaxLoadingFrames = 3000;

// CPU time the calling thread has used, in seconds.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool InGameScene(engine::Engine& engine) { return engine.scene() && engine.scene()->name() == "game"; }

// From nothing to the first drawn frame, as the app starts: the data folder and the player's store,
// the engine, the content folder and the systems, the offscreen window with its GL context, the
// renderer's GL objects (shaders compiled and linked, the shadow map and the frame's targets),
// the start-up scene loaded and its first frame run, presented and finished; then everything torn
// down again (the window closed, which also stops SDL's video system). The game's types are
// registered once per process, as at the app's launch, so only the process's first start pays for
// that; that start also loads the GL driver and, with llvmpipe, compiles the driver's own shaders
// for the first time. `first_ms` is that first start's wall time: a cold start when no other
// rendering benchmark ran before this one in the process (they come after it in this file).
void BM_StartupToFirstFrame(benchmark::State& state) {
  static double firstMs = -1.0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    try {
      GameFixture game(Rendering::Offscreen);
      engine::LoadScene(game.engine(), game.resources(), "startup");
      game.Frame();
      game.FinishGl();
      if (!game.engine().scene() || game.engine().scene()->name() != "startup") {
        state.SkipWithError("the start-up scene is not the one drawn");
        break;
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    if (firstMs < 0.0) {
      firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (firstMs >= 0.0) state.counters["first_ms"] = firstMs;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same start from nothing, on to the first drawn frame of the game scene with the level shown:
// the start-up scene's loading bar runs its course on the virtual clock (1/60 s a frame, every
// frame drawn), the game scene replaces it and its first frame, where the level comes, is drawn.
// `frames` counts the frames drawn, the first game scene frame included; `draw_calls` is that
// frame's; `level` the level shown (a fresh install's first).
void BM_StartupToGameScene(benchmark::State& state) {
  int64_t frames = 0;
  int drawCalls = 0;
  int level = 0;
  for (auto _ : state) {
    try {
      GameFixture game(Rendering::Offscreen);
      engine::Engine& engine = game.engine();
      engine::LoadScene(engine, game.resources(), "startup");
      int n = 0;
      bool inGame = false;
      while (!inGame && n < kMaxLoadingFrames) {
        inGame = InGameScene(engine);  // the scene before the frame is the one the frame draws
        game.Frame();
        ++n;
      }
      game.FinishGl();
      frames += n;
      if (!inGame) {
        state.SkipWithError("the game scene did not come up");
        break;
      }
      GameManager* gm = GameManager::Instance.get();
      if (!gm || !gm->currentLevelConfig) {
        state.SkipWithError("the game scene's first frame has no level");
        break;
      }
      level = GameManager::currentLevel;
      drawCalls = game.renderer()->drawCallsLastFrame();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["draw_calls"] = static_cast<double>(drawCalls);
  state.counters["level"] = static_cast<double>(level);
}
BENCHMARK(BM_StartupToGameScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// One drawn frame of the heaviest level (091: 18 pins, 2 bombs, three moving walls) in play with every pin
// and bomb awake, at each quality tier (the argument: 0 low, 1 medium, 2 high): the window's
// events, the frame's logic and physics, the renderer (shadow pass, main pass, resolve), the
// present, and glFinish. Every frame is drawn, even one that shows what the last showed. `draw_calls` is per frame and `max_draw_calls`
// the most any frame took (budget: 30; pins are instanced, so a frame costs a couple of calls per
// kind of mesh). `main_thread_ms` is the part of the CPU time spent on the main thread (the
// engine, the renderer's own work and the driver's vertex stage), the rest being the rasteriser's
// threads.
void BM_RenderedFrameHeaviest(benchmark::State& state) {
  HeaviestLevel h;
  if (!SetUpHeaviest(state, h, Rendering::Offscreen)) return;
  GameFixture& game = *h.game;
  const auto quality = static_cast<engine::Quality>(state.range(0));
  game.renderer()->SetQuality(quality);
  state.SetLabel(std::string(engine::QualityName(quality)));
  int64_t drawCalls = 0;
  int maxDrawCalls = 0;
  const ProfiledFrames profiled(state, game);
  const double mainBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    h.awake->Wake();
    game.renderer()->Invalidate();
    game.Frame();
    game.FinishGl();
    const int calls = game.renderer()->drawCallsLastFrame();
    drawCalls += calls;
    if (calls > maxDrawCalls) maxDrawCalls = calls;
  }
  const double mainSeconds = ThreadCpuSeconds() - mainBefore;
  state.SetItemsProcessed(state.iterations());
  state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(drawCalls), benchmark::Counter::kAvgIterations);
  state.counters["max_draw_calls"] = static_cast<double>(maxDrawCalls);
  state.counters["main_thread_ms"] = benchmark::Counter(mainSeconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["width"] = static_cast<double>(game.renderer()->width());
  state.counters["height"] = static_cast<double>(game.renderer()->height());
  ReportHeaviest(state, h);
}
BENCHMARK(BM_RenderedFrameHeaviest)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A drawn frame with no scene at all: what the renderer costs before it draws anything of a
// scene (the shadow map and the multisampled frame cleared, the sky, the resolve and the copy to
// the window), with the present and glFinish. Over BM_RenderedFrameHeaviest, the share of a frame
// that is fixed.
void BM_RenderedFrameEmpty(benchmark::State& state) {
  std::unique_ptr<GameFixture> game;
  try {
    game = std::make_unique<GameFixture>(Rendering::Offscreen);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  game->RunFrames(3);
  game->FinishGl();
  for (auto _ : state) {
    game->renderer()->Invalidate();
    game->Frame();
    game->FinishGl();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["draw_calls"] = static_cast<double>(game->renderer()->drawCallsLastFrame());
}
BENCHMARK(BM_RenderedFrameEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A second (60 frames) at the menu over level 1 as a new player sees it once the title has
// landed, at the tier this GL renderer starts at: what the game costs while nobody plays.
// Frames that show nothing new are not drawn; `drawn` counts those that were, per second. The
// wheel and gift buttons wobble for 9 s after the menu appears and then rest, so over a long run
// this is mostly a menu left alone, which draws nothing.
// Compare the CPU time with a second of play (BM_RenderedShot's CPU per shot over its frames,
// times 60).
void BM_RenderedMenuSecond(benchmark::State& state) {
  std::unique_ptr<GameFixture> game;
  try {
    game = std::make_unique<GameFixture>(Rendering::Offscreen);
    game->renderer()->SetQuality(engine::QualityForRenderer(engine::Renderer::GlRenderer()));
    engine::LoadScene(game->engine(), game->resources(), "game");
    game->RunFrames(240);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (!GameManager::Instance || !GameManager::Instance->menuPanel ||
      !GameManager::Instance->menuPanel->gameObject().activeInHierarchy()) {
    state.SkipWithError("the menu is not up");
    return;
  }
  state.SetLabel(std::string(engine::QualityName(game->renderer()->quality())));
  game->FinishGl();
  const uint64_t drawnBefore = game->renderer()->framesDrawn();
  for (auto _ : state) {
    game->RunFrames(60);
    game->FinishGl();
  }
  state.counters["drawn"] = benchmark::Counter(static_cast<double>(game->renderer()->framesDrawn() - drawnBefore),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderedMenuSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A whole shot of level 1 as BM_WholeShotHeadless plays it, with every frame drawn and finished:
// wall time per shot; `sim_seconds` is the game time played per second of wall time (over 1: the
// shot draws faster than real time). Setting up each shot is not timed. Afterwards the process's
// resident memory (and its peak) with rendering on, the level having been played; compare with
// the headless figure of BM_WholeShotHeadless, each run alone. Drawn at the tier this GL renderer
// starts at.
void BM_RenderedShot(benchmark::State& state) {
  auto game = GameInPlay(state, 1, Rendering::Offscreen);
  if (!game) return;
  // At the tier the device starts at, as BM_RenderedMenuSecond draws.
  game->renderer()->SetQuality(engine::QualityForRenderer(engine::Renderer::GlRenderer()));
  state.SetLabel(std::string(engine::QualityName(game->renderer()->quality())));
  const ProfiledFrames profiled(state, *game);
  MeasureShots(state, *game, true);
}
BENCHMARK(BM_RenderedShot)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace pinflick::bench
