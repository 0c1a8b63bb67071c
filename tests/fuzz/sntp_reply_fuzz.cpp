// Fuzz target: a datagram from the time server's address through ReadSntpReply, as the clock's
// background query reads it. The bytes are the reply as received; the request it must answer
// carried kOurTransmit (the seeds echo it). What the read promises is checked too: anything
// shorter than 48 bytes is refused as short, and a time it accepts lies inside the window of
// plausible dates.
#include "engine/device/sntp_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

// 2025-01-01 00:00:00 UTC in era 0, with a fraction as random as the client's.
constexpr uint64_t kOurTransmit = (uint64_t{3'944'678'400} << 32) | 0x5A17'C3E9U;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = engine::ReadSntpReply(data, size, kOurTransmit);
  if (const auto* fault = std::get_if<engine::SntpError>(&reply)) {
    if ((size < 48) != (*fault == engine::SntpError::ShortReply)) std::abort();
    if (engine::ToString(*fault).empty()) std::abort();
    return 0;
  }
  if (size < 48) std::abort();
  const auto time = std::get<std::chrono::system_clock::time_point>(reply);
  const engine::SntpDateWindow plausible = engine::PlausibleSntpDates();
  if (time < plausible.earliest || time > plausible.latest) std::abort();
  return 0;
}
