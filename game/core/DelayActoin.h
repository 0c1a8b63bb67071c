// The delayed call that controllers, panels and back-ends share: start it as a routine on your own
// object; it waits `dtime` seconds of game time (not while game time is stopped), then calls
// `callback` once. It dies with the object, like every routine.
#pragma once

#include "engine/core/routine.h"

#include <functional>

namespace pinflick {

inline engine::Routine DelayActoin(float dtime, std::function<void()> callback) {
  co_await engine::WaitForSeconds(dtime);
  callback();
}

}  // namespace pinflick
