// The time the device has been running since it was switched on, its sleep included. Unlike the
// date and time, the player cannot set it, so the time between two readings of one boot is time
// that really passed. It starts again at every boot, so a reading names the boot it belongs to.
#pragma once

#include "engine/device/date_time.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {

struct BootTime {
  std::string boot;  // this boot's identity: never empty, never holds a space
  TimeSpan sinceBoot;
};

struct BootClock {
  // Nothing where the device cannot tell (the game then goes by the date and time alone).
  static std::optional<BootTime> Now() { return now ? now() : Read(); }
  // The device's own: the kernel's boot clock and boot id.
  static std::optional<BootTime> Read();
  // Replaceable so that tests can let time pass, or reboot.
  static inline std::function<std::optional<BootTime>()> now;
};

}  // namespace engine
