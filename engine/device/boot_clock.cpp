#include "engine/device/boot_clock.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace engine {

namespace {

// The kernel's random id of this boot (Linux and Android), or "" where there is none.
std::string ReadBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  const bool plain = std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) || c == '-'; });
  return plain ? id : std::string();
}

}  // namespace

std::optional<BootTime> BootClock::Read() {
#if defined(CLOCK_BOOTTIME)
  static const std::string boot = ReadBootId();
  timespec t{};
  if (boot.empty() || clock_gettime(CLOCK_BOOTTIME, &t) != 0) return std::nullopt;
  return BootTime{boot, {static_cast<int64_t>(t.tv_sec) * TimeSpan::kTicksPerSecond + t.tv_nsec / 100}};
#else
  return std::nullopt;
#endif
}

}  // namespace engine
