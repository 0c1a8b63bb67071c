// The level solver's cost: one try of level 1 (a fresh headless run of the whole game, start-up
// scene and loading bar included, a straight pull, played until the level is won), in this
// process. A solver worker runs exactly this, so tries per second here are tries per second per
// core; compare with BM_WholeShotHeadless, the shot alone on a level already in play.
#include "tools/solver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace pinflick::bench {
namespace {

void BM_SolverTry(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "pinflick-bench-solver-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const std::vector<solver::Shot> straight{{0, 240, 0}};
  int won = 0;
  for (auto _ : state) {
    const solver::TryResult r = solver::PlayTry(PF_BENCH_CONTENT_DIR, 1, straight, std::filesystem::path(folder) / "data");
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    won += r.won;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  state.counters["tries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["won"] = static_cast<double>(won) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_SolverTry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
