// Routines: timed, resumable functions written as C++20 coroutines and owned by a component.
//
//   Routine Blink(float period) {
//     for (;;) { Flip(); co_await WaitForSeconds{period}; }
//   }
//   StartRoutine(Blink(0.5f));
//
// A routine runs at once up to its first wait, inside StartRoutine. It is then resumed by its scene:
// game-time and real-time waits, next-frame waits and WaitUntil after the frame's Update, end-of-frame
// waits after rendering. A wait always lasts at least until the next frame. A routine is stopped (its
// frame destroyed, never resumed again) when its owner's object is deactivated or destroyed.
//
// WARNING: a routine that is a lambda must not capture anything by reference; pass values as
// parameters (they are copied into the coroutine frame) or make it a member function.
// WARNING: GCC 12 may destroy a temporary of a co_await expression twice. Awaiters here own
// nothing, but a WaitUntil whose condition captures an owning value (a shared_ptr) must be a named
// variable: `WaitUntil done([p] { ... }); co_await done;`.
#pragma once

#include "engine/core/coroutine.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind { NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };

// Trivially copyable on purpose: GCC 12 may copy an awaiter that is a temporary in a co_await
// bit for bit and destroy both copies, so an awaiter must own nothing. WaitUntil's condition
// therefore travels as a raw pointer that await_suspend hands to the promise, which owns it.
struct WaitRequest {
  WaitKind kind = WaitKind::NextFrame;
  double seconds = 0;
  std::function<bool()>* until = nullptr;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    std::unique_ptr<std::function<bool()>> condition;  // of the WaitUntil in progress
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = request;
    // The analyser does not follow the awaiter into the coroutine frame; `until` is always set.
    h.promise().condition.reset(request.until);  // NOLINT(clang-analyzer-core.CallAndMessage)
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (stands still while the time scale is 0).
struct WaitForSeconds : detail::WaitAwaiter {
  explicit WaitForSeconds(double seconds) : WaitAwaiter{{WaitKind::GameSeconds, seconds, nullptr}} {}
};
// Waits `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime : detail::WaitAwaiter {
  explicit WaitForSecondsRealtime(double seconds) : WaitAwaiter{{WaitKind::RealSeconds, seconds, nullptr}} {}
};
// Resumes in the next frame, after Update.
struct NextFrame : detail::WaitAwaiter {
  NextFrame() : WaitAwaiter{{WaitKind::NextFrame, 0, nullptr}} {}
};
// Resumes after this frame has been rendered.
struct EndOfFrame : detail::WaitAwaiter {
  EndOfFrame() : WaitAwaiter{{WaitKind::EndOfFrame, 0, nullptr}} {}
};
// Resumes in the first later frame, after Update, in which `condition` returns true. Await it
// at once: the condition is handed over when the routine suspends.
struct WaitUntil : detail::WaitAwaiter {
  explicit WaitUntil(std::function<bool()> condition)
      : WaitAwaiter{{WaitKind::Until, 0, new std::function<bool()>(std::move(condition))}} {}
};

using RoutineId = uint64_t;

}  // namespace engine
