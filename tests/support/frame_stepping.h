// Running a test world frame by frame: a fixture with a Frame() gets Frames(n) and FramesUntil.
#pragma once

namespace pf_test_support {

template <class World>
class FrameStepping {
 public:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) self().Frame();
  }
  // Frames until `done` holds (checked after each frame) or `limit` frames have run; true when it
  // held.
  template <class F>
  bool FramesUntil(F&& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      self().Frame();
      if (done()) return true;
    }
    return false;
  }

 private:
  World& self() { return static_cast<World&>(*this); }
};

}  // namespace pf_test_support
