// A short rumble of the device, where it has a rumble motor (phones; some game pads on desktop).
// Without one nothing happens and nothing is reported. Main thread only.
#pragma once

#include <functional>

namespace engine {

// Rumbles at `strength` (0..1) for `milliseconds`; true when a device took it. The first call
// looks for a device once; later calls reuse what it found.
bool Rumble(float strength, int milliseconds);

// Replaces the device until the next call (tests, headless runs); an empty function restores it.
using Rumbler = std::function<bool(float strength, int milliseconds)>;
void SetRumbler(Rumbler rumbler);

}  // namespace engine
