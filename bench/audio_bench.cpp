// How long opening the sound device holds up the caller (the main thread, before the first frame),
// on the machine's own sound set-up: SDL_AUDIODRIVER as the environment says (unset, SDL probes its
// drivers in turn; on a machine without a sound device that probe takes about 0.1 s). Each
// iteration opens a device and closes it again; only the caller's wait is timed.
//   BM_AudioOpenBlocking      Open(): the caller waits until the device is open or has failed
//   BM_AudioOpenInBackground  OpenInBackground(): the caller only starts the opening thread
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

#include <benchmark/benchmark.h>

namespace pinflick::bench {
namespace {

void BM_AudioOpenBlocking(benchmark::State& state) {
  engine::log::SetConsoleLevel(spdlog::level::err);
  for (auto _ : state) {
    engine::AudioSystem audio;
    benchmark::DoNotOptimize(audio.Open());
    state.PauseTiming();
    audio.Close();
    state.ResumeTiming();
  }
  engine::log::SetConsoleLevel(spdlog::level::info);
}
BENCHMARK(BM_AudioOpenBlocking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AudioOpenInBackground(benchmark::State& state) {
  engine::log::SetConsoleLevel(spdlog::level::err);
  for (auto _ : state) {
    engine::AudioSystem audio;
    audio.OpenInBackground();
    state.PauseTiming();
    audio.Close();  // waits for the opening thread
    state.ResumeTiming();
  }
  engine::log::SetConsoleLevel(spdlog::level::info);
}
BENCHMARK(BM_AudioOpenInBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
