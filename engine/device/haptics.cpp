#include "engine/device/haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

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

#if defined(__EMSCRIPTEN__)
// In a page: the browser's vibration, where the phone and the browser have it (no strength: a
// vibration is on or off); a line in the log, once, where not.
EM_JS(int, PageVibrate, (int milliseconds), {
  if (navigator.vibrate && navigator.vibrate(milliseconds)) return 1;
  if (!Module.pinflickNoVibrate) console.log('Haptics: this browser cannot vibrate');
  Module.pinflickNoVibrate = true;
  return 0;
});
#endif

}  // namespace

bool Rumble(float strength, int milliseconds) {
  strength = std::clamp(strength, 0.0f, 1.0f);
  milliseconds = std::max(milliseconds, 0);
  if (const Rumbler& r = Replacement()) return r(strength, milliseconds);
#if defined(__EMSCRIPTEN__)
  return PageVibrate(milliseconds);
#endif
  SDL_Haptic* device = Device();
  return device && SDL_HapticRumblePlay(device, strength, static_cast<Uint32>(milliseconds)) == 0;
}

void SetRumbler(Rumbler rumbler) { Replacement() = std::move(rumbler); }

}  // namespace engine
