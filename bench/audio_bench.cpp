// How long opening the sound device holds up the caller (the main thread, before the first frame),
// on the machine's own sound set-up: SDL_AUDIODRIVER as the environment says (unset, SDL probes its
// drivers in turn; on a machine without a sound device that probe takes about 0.1 s). One open
// and close a run, as the game makes once a process (SDL's ALSA back-end has been seen to hang in
// its hot-plug thread's shutdown when opened and closed from other threads many times over); only
// the caller's wait is timed: run the benchmark in several processes for a spread.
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
BENCHMARK(BM_AudioOpenBlocking)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_AudioOpenInBackground)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pinflick::bench
