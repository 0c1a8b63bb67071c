// FrameProfile: where the frames' time goes, row by row: the GPU's passes (from the driver's timer
// queries, when it has them) and the CPU's systems (timed with a steady clock around the engine's
// frame phases). Each row keeps the last kKept samples in a ring, so a run of any length holds the
// same memory; the table at exit and the live overlay give each row's median and slow twentieth
// (the 95th percentile) over what is kept.
//
// CPU time is taken in scopes, which nest: a scope's time leaves out the scopes opened inside it
// (the interface's draw list, built inside the renderer's work, counts as the interface's). A
// frame's scopes of one row add up to one sample at EndFrame; a row no scope touched that frame
// takes no sample (a present that did not happen is not a present of no time).
//
// The engine holds one only while profiling (Engine::SetProfile): with none, no time is taken and
// no query is issued. Main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class ProfileRow {
  GpuShadow,     // the shadow map
  GpuScene,      // the opaque scene and the sky
  GpuView,       // the view's resolve or upscale into the kept view, and its copy under the interface
  GpuInterface,  // the interface over the view
  GpuPresent,    // the finished frame copied to the window
  CpuLogic,      // the components' hooks and routines, the scenes, input, the services
  CpuPhysics,    // the physics steps
  CpuRenderer,   // the renderer's own work and its GL calls
  CpuInterface,  // the interface's layout, pointer dispatch and draw list
  CpuPresent,    // the window's swap
  CpuFrame,      // the CPU rows of a frame together (not a scope of its own)
};
inline constexpr size_t kProfileRows = static_cast<size_t>(ProfileRow::CpuFrame) + 1;

std::string_view ProfileRowName(ProfileRow row);
bool IsGpuRow(ProfileRow row);

// A row's figures, in seconds.
struct ProfileStats {
  size_t samples = 0;
  double median = 0.0;
  double slow = 0.0;  // the 95th percentile: a twentieth of the samples took longer
};

// The median and the 95th percentile (nearest rank) of `values`, which it reorders.
ProfileStats StatsOfSamples(std::vector<float>& values);

class FrameProfile {
 public:
  static constexpr size_t kKept = 4096;  // samples kept per row: over a minute at 60 frames a second

  FrameProfile();

  // One sample of a row (a GPU pass's time, read back frames after it ran).
  void Add(ProfileRow row, double seconds);

  void Begin(ProfileRow row);
  void End();
  // Ends a frame: every CPU row timed since the last EndFrame takes its sample, and CpuFrame their sum.
  void EndFrame();
  uint64_t frames() const { return frames_; }

  // The row's figures over its last `recent` samples (all that are kept by default).
  ProfileStats Stats(ProfileRow row, size_t recent = kKept) const;

  // Whether the GPU rows can be measured here (the renderer says so once it knows).
  void SetGpuTimed(bool timed) { gpuTimed_ = timed; }
  bool gpuTimed() const { return gpuTimed_; }

  // The table printed at exit: the frame count, then a line per row (name, samples, median and
  // 95th percentile in milliseconds). Without GPU timing a line says so in place of the GPU rows.
  std::string Table() const;
  // The live overlay's columns over the last `recent` samples: the rows' names, their medians and
  // their 95th percentiles in milliseconds, a line each under a heading.
  std::vector<std::string> Overlay(size_t recent) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Ring {
    std::vector<float> samples;  // seconds
    size_t next = 0;             // where the next sample goes once the ring is full
  };
  struct Open {
    ProfileRow row;
    Clock::time_point start;
    double inner = 0.0;  // seconds taken by the scopes opened inside this one
  };
  static constexpr size_t kDepth = 8;  // scopes open at once, at most

  std::array<Ring, kProfileRows> rings_;
  std::array<double, kProfileRows> frame_{};  // this frame's CPU time per row so far
  std::array<bool, kProfileRows> touched_{};
  std::array<Open, kDepth> open_{};
  size_t depth_ = 0;
  size_t tooDeep_ = 0;  // scopes begun beyond kDepth, not timed
  uint64_t frames_ = 0;
  bool gpuTimed_ = false;
  mutable std::vector<float> scratch_;
};

// Times the rest of the enclosing block as `row`, when there is a profile.
class ProfileScope {
 public:
  ProfileScope(FrameProfile* profile, ProfileRow row) : profile_(profile) {
    if (profile_) profile_->Begin(row);
  }
  ~ProfileScope() {
    if (profile_) profile_->End();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  FrameProfile* profile_;
};

}  // namespace engine
