/*
 * Keeps a clock and a queue of delayed callbacks. SdkAfter and After put work in the queue with a
 * due time; BeginFrame advances the clock, takes out what is due and runs it. Callers reach the
 * system through one global pointer, which the constructor sets.
 */
#include "engine/sdk/sdk_system.h"

#include <algorithm>
#include <stdexcept>

namespace engine::sdk {
namespace {

SdkSystem* g_system = nullptr;

// Work due within this much of the clock runs: a 5 s wait on 1/60 s frames is 300 frames, not 301.
constexpr double kDueSlack = 1e-6;

}  // namespace

SdkSystem::SdkSystem() {
  if (g_system) throw std::logic_error("a second SdkSystem");
  g_system = this;
}

SdkSystem::~SdkSystem() { g_system = nullptr; }

SdkSystem& SdkSystem::Get() {
  if (!g_system) throw std::logic_error("no SdkSystem");
  return *g_system;
}

bool SdkSystem::Exists() { return g_system != nullptr; }

void SdkSystem::After(double delaySeconds, std::function<void()> fn) {
  queue_.push_back(Work{now_ + std::max(delaySeconds, 0.0), nextOrder_++, std::move(fn)});
}

void SdkSystem::BeginFrame() {
  now_ += Engine::Exists() ? Engine::time().unscaledDeltaTime : 0.0f;
  const uint64_t frameStart = nextOrder_;
  std::vector<Work> due;
  auto ready = [&](const Work& w) { return w.order < frameStart && w.due <= now_ + kDueSlack; };
  for (auto& w : queue_) {
    if (ready(w)) due.push_back(std::move(w));
  }
  // Moving an entry out took its fn but left order and due as they were, so the same test finds it
  // again.
  std::erase_if(queue_, [&](const Work& w) { return ready(w); });
  // Work with equal due times keeps the order in which it was queued.
  std::stable_sort(due.begin(), due.end(), [](const Work& a, const Work& b) { return a.due < b.due; });
  for (auto& w : due) w.fn();
}

void SdkAfter(double delaySeconds, std::function<void()> fn) {
  if (SdkSystem::Exists()) SdkSystem::Get().After(delaySeconds, std::move(fn));
}

}  // namespace engine::sdk
