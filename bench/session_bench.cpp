// A session's own cost: a headless run of the whole game made (the store opened, the engine's
// systems added, the content checked, the start-up scene loaded), finished (the last save) and
// thrown away, without a frame played. The level tools pay it for every fresh try.
#include "app/session.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace pinflick::bench {
namespace {

void BM_SessionStartAndEnd(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "pinflick-bench-session-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  GameOptions options;
  options.contentDir = PF_BENCH_CONTENT_DIR;
  options.dataDir = std::filesystem::path(folder) / "data";
  options.headless = true;
  options.quiet = true;
  options.frames = 1;
  for (auto _ : state) {
    try {
      Session session(options);
      if (session.Finish() != 0) {
        state.SkipWithError("the session did not end cleanly");
        break;
      }
    } catch (const SessionError& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  state.counters["sessions_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SessionStartAndEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
