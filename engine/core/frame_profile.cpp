/*
 * Times nested scopes of work per row and turns them into median and 95th-percentile figures.
 * Begin and End keep a stack of open scopes and charge each row only the time not spent in scopes
 * nested inside. EndFrame moves the frame's sums into per-row rings through Add, which also takes
 * samples directly. Stats reads those rings for Table and Overlay, so a frame's scopes show up
 * there only after EndFrame.
 */
#include "engine/core/frame_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Indexed by the value of ProfileRow, so the order here must follow the enum.
constexpr std::array<std::string_view, kProfileRows> kRowNames = {
    "gpu shadow map", "gpu opaque scene", "gpu view resolve/upscale",
    "gpu interface",  "gpu present",  //
    "cpu logic",      "cpu physics",      "cpu renderer",
    "cpu interface",  "cpu present",      "cpu frame"};

std::string Line(std::string_view name, size_t samples, const ProfileStats& s) {
  char text[128];
  if (samples == 0) {
    std::snprintf(text, sizeof text, "  %-26.*s %8zu %9s %9s\n", static_cast<int>(name.size()), name.data(), samples,
                  "-", "-");
  } else {
    std::snprintf(text, sizeof text, "  %-26.*s %8zu %9.3f %9.3f\n", static_cast<int>(name.size()), name.data(),
                  samples, s.median * 1e3, s.slow * 1e3);
  }
  return text;
}

}  // namespace

std::string_view ProfileRowName(ProfileRow row) { return kRowNames[static_cast<size_t>(row)]; }

// Relies on the GPU rows coming first in the enum, with GpuPresent the last of them.
bool IsGpuRow(ProfileRow row) { return row <= ProfileRow::GpuPresent; }

// Sorts the caller's vector in place. With 50 values the median is the mean of the 25th and 26th,
// and slow is the 48th, since 0.95 × 50 = 47.5 rounds up.
ProfileStats StatsOfSamples(std::vector<float>& values) {
  ProfileStats s;
  s.samples = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (static_cast<double>(values[n / 2 - 1]) + values[n / 2]) * 0.5;
  // Nearest rank: the smallest sample that at least 95 % of the samples do not exceed.
  const auto rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n)));
  s.slow = values[std::clamp<size_t>(rank, 1, n) - 1];
  return s;
}

// Reserving the full capacity up front keeps Add and Stats from allocating during a frame.
FrameProfile::FrameProfile() {
  for (Ring& r : rings_) r.samples.reserve(kKept);
  scratch_.reserve(kKept);
}

void FrameProfile::Add(ProfileRow row, double seconds) {
  Ring& r = rings_[static_cast<size_t>(row)];
  if (r.samples.size() < kKept) {
    r.samples.push_back(static_cast<float>(seconds));
    return;
  }
  // Once the ring is full, `next` is the oldest sample, which the new one replaces.
  r.samples[r.next] = static_cast<float>(seconds);
  r.next = (r.next + 1) % kKept;
}

void FrameProfile::Begin(ProfileRow row) {
  if (depth_ == kDepth) {
    ++tooDeep_;  // deeper scopes count in the one that holds them
    return;
  }
  open_[depth_++] = {row, Clock::now(), 0.0};
}

void FrameProfile::End() {
  // Scopes close innermost first, so the uncounted deep ones must be used up before a stored one
  // is popped.
  if (tooDeep_ > 0) {
    --tooDeep_;
    return;
  }
  if (depth_ == 0) return;
  const Open o = open_[--depth_];
  const double took = std::chrono::duration<double>(Clock::now() - o.start).count();
  const auto row = static_cast<size_t>(o.row);
  // A 10 ms logic scope around a 4 ms physics scope adds 6 ms to logic and 4 ms to physics, so the
  // rows add up without counting time twice.
  frame_[row] += std::max(took - o.inner, 0.0);
  touched_[row] = true;
  // The parent is given the whole time, nested scopes included, as it must subtract all of it.
  if (depth_ > 0) open_[depth_ - 1].inner += took;
}

void FrameProfile::EndFrame() {
  double total = 0.0;
  bool timed = false;
  for (size_t row = 0; row < kProfileRows; ++row) {
    // A row without a closed scope this frame gets no sample, rather than a zero that would pull
    // its median down.
    if (!touched_[row]) continue;
    Add(static_cast<ProfileRow>(row), frame_[row]);
    total += frame_[row];
    timed = true;
  }
  if (timed) Add(ProfileRow::CpuFrame, total);
  frame_.fill(0.0);
  touched_.fill(false);
  ++frames_;
}

ProfileStats FrameProfile::Stats(ProfileRow row, size_t recent) const {
  const Ring& r = rings_[static_cast<size_t>(row)];
  const size_t n = std::min(recent, r.samples.size());
  scratch_.clear();
  // The ring's newest sample sits just before `next` once it is full, at the end until then.
  const size_t newest = r.samples.size() < kKept ? r.samples.size() : r.next + kKept;
  // Walks back from the newest sample. With `next` at 3 in a full ring it reads slots 2, 1, 0,
  // then the last; the added kKept keeps the unsigned index from going below zero.
  for (size_t i = 0; i < n; ++i) scratch_.push_back(r.samples[(newest - 1 - i) % r.samples.size()]);
  return StatsOfSamples(scratch_);
}

std::string FrameProfile::Table() const {
  std::string out = "frame profile: " + std::to_string(frames_) + " frames, times in ms over the last " +
                    std::to_string(kKept) + " samples of each row\n";
  char head[128];
  std::snprintf(head, sizeof head, "  %-26s %8s %9s %9s\n", "pass or system", "samples", "median", "95th pct");
  out += head;
  if (!gpuTimed_) out += "  (no GPU rows: nothing was drawn, or the GL has no timer queries)\n";
  for (size_t i = 0; i < kProfileRows; ++i) {
    const auto row = static_cast<ProfileRow>(i);
    if (IsGpuRow(row) && !gpuTimed_) continue;
    out += Line(ProfileRowName(row), rings_[i].samples.size(), Stats(row));
  }
  return out;
}

// Returns three columns with matching line breaks, so that they line up when drawn side by side.
std::vector<std::string> FrameProfile::Overlay(size_t recent) const {
  std::string names = "ms, last " + std::to_string(recent) + " frames";
  std::string medians = "median", slow = "95th";
  for (size_t i = 0; i < kProfileRows; ++i) {
    const auto row = static_cast<ProfileRow>(i);
    if (IsGpuRow(row) && !gpuTimed_) continue;
    const ProfileStats s = Stats(row, recent);
    char median[24] = "-", p95[24] = "-";
    if (s.samples > 0) {
      std::snprintf(median, sizeof median, "%.2f", s.median * 1e3);
      std::snprintf(p95, sizeof p95, "%.2f", s.slow * 1e3);
    }
    names += "\n";
    names += ProfileRowName(row);
    medians += "\n";
    medians += median;
    slow += "\n";
    slow += p95;
  }
  return {names, medians, slow};
}

}  // namespace engine
