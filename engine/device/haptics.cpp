/*
 * Plays a rumble through the replacement function if one is set, otherwise through an SDL haptic
 * device that is looked up on first need and then stays open.
 */
#include "engine/device/haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {
namespace {

Rumbler& Replacement() {
  static Rumbler rumbler;
  return rumbler;
}

// The first haptic device that can rumble, opened once for the run; null when there is none.
SDL_Haptic* Device() {
  static bool looked = false;
  static SDL_Haptic* device = nullptr;
  if (looked) return device;
  // Set before the search, so a failed search is final too: a device connected later is not found.
  looked = true;
  if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
  for (int i = 0; i < SDL_NumHaptics() && !device; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
      device = h;
    } else {
      SDL_HapticClose(h);
    }
  }
  return device;
}

}  // namespace

bool Rumble(float strength, int milliseconds) {
  strength = std::clamp(strength, 0.0f, 1.0f);
  milliseconds = std::max(milliseconds, 0);
  // The limits above apply to the replacement as well: 1.5 and -20 reach it as 1.0 and 0.
  if (const Rumbler& r = Replacement()) return r(strength, milliseconds);
  SDL_Haptic* device = Device();
  return device && SDL_HapticRumblePlay(device, strength, static_cast<Uint32>(milliseconds)) == 0;
}

void SetRumbler(Rumbler rumbler) { Replacement() = std::move(rumbler); }

}  // namespace engine
