// The level solver's cost. BM_SolverTry: one try of level 1 (a fresh headless run of the whole
// game, start-up scene and loading bar included, a straight pull, played until the level is won),
// in this process, as `pinflick-levels try` plays one. BM_SolverServedTry: the same try as a
// solver worker serves it, a copy of a run already started on the level (so tries per second
// here are tries per second per core). BM_SolveLevel: a whole level solved as validate solves it,
// the search and the aim model's figures at their sample counts, on three workers.
#include "tools/solver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace pinflick::bench {
namespace {

const std::filesystem::path kWorker = PF_BENCH_BINARY_DIR "/tools/pinflick-levels";

void BM_SolverTry(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "pinflick-bench-solver-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const std::vector<solver::Shot> straight{{0, 240, 0}};
  int won = 0;
  for (auto _ : state) {
    const solver::TryResult r =
        solver::PlayTry(PF_BENCH_CONTENT_DIR, 1, straight, std::filesystem::path(folder) / "data");
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    won += r.won;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  state.counters["tries_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["won"] =
      static_cast<double>(won) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_SolverTry)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SolverServedTry(benchmark::State& state) {
  solver::TryPool pool(PF_BENCH_CONTENT_DIR, 1, kWorker);
  const std::vector<solver::TryPool::Job> job{{1, {{0, 240, 0}}}};
  if (!pool.Run(job).front().error.empty()) {  // the level started, its first try served
    state.SkipWithError("the worker could not play level 1");
    return;
  }
  for (auto _ : state) {
    const auto r = pool.Run(job);
    if (!r.front().error.empty()) {
      state.SkipWithError(r.front().error.c_str());
      break;
    }
  }
  state.counters["tries_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolverServedTry)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SolveLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  char file[32];
  std::snprintf(file, sizeof file, "templates/Levels/%03d.json", level);
  solver::TryPool pool(PF_BENCH_CONTENT_DIR, 3, kWorker);
  int tries = 0;
  for (auto _ : state) {
    const solver::LevelReport r = solver::Solve(pool, level, file, {});
    if (!r.error.empty() || !r.proven) {
      state.SkipWithError(r.error.empty() ? "no win found" : r.error.c_str());
      break;
    }
    tries = r.tries;
  }
  state.counters["tries"] = tries;
  state.counters["tries_per_s"] = benchmark::Counter(
      static_cast<double>(tries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Level 1: nothing moves, so only where the thumb lets go is drawn.
BENCHMARK(BM_SolveLevel)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace pinflick::bench
