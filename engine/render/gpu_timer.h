// GpuTimer: the GPU time of each of a frame's passes, from the driver's timer queries
// (GL_EXT_disjoint_timer_query), for the frame profile.
//
// A drawn frame takes one set of queries, a query per pass, from a small pool; the set is read
// back frames later, once the driver says its last query is done, so reading never waits for the
// GPU. When every set is still in flight the frame is not timed. A result the driver marks
// disjoint (the GPU's clock jumped: a power change, another program) is dropped.
//
// The GL context must be current; main thread only.
#pragma once

#include "engine/core/frame_profile.h"

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace engine {

class GpuTimer {
 public:
  static constexpr int kPasses = 5;  // the GPU rows of the profile, in their order
  static constexpr int kSets = 4;    // frames in flight at most

  GpuTimer() = default;
  ~GpuTimer();
  GpuTimer(const GpuTimer&) = delete;
  GpuTimer& operator=(const GpuTimer&) = delete;

  // Whether this GL context has timer queries; makes the pool when it has.
  bool Init();
  bool ready() const { return ready_; }

  // A drawn frame begins: it takes a free set, if there is one.
  void BeginFrame();
  // Times the GL commands between Begin and End as the pass `row` (a GPU row). Passes do not
  // nest; a pass begun twice in a frame keeps its first time.
  void Begin(ProfileRow row);
  void End();
  // The frame's set goes in flight.
  void EndFrame();
  // Reads the sets that are done, oldest first, into `profile`, without waiting.
  void Collect(FrameProfile& profile);

 private:
  struct Set {
    std::array<GLuint, kPasses> queries{};
    uint32_t used = 0;  // a bit per pass begun
  };
  bool Done(const Set& set) const;

  bool ready_ = false;
  std::array<Set, kSets> sets_{};
  std::deque<int> free_, inFlight_;
  int current_ = -1;                                    // the set of the frame being drawn; -1: the frame is not timed
  int open_ = -1;                                       // the pass whose query is open
  std::vector<std::pair<ProfileRow, double>> results_;  // read, not yet known to be whole
};

}  // namespace engine
