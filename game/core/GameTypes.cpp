/*
 * Gives game states a printable name, with a fallback for values out of range, and formats numbers
 * as catalogue ids.
 */
#include "game/core/GameTypes.h"

#include <cstdio>

namespace pinflick {

std::string_view GameStateName(E_GameState state) {
  const auto i = static_cast<size_t>(state);
  const auto& names = engine::EnumNames<E_GameState>::names;
  return i < names.size() ? names[i] : std::string_view("Unknown");
}

std::string ThreeDigitId(int n) {
  char buf[16];
  // Pads but does not cut: 7 gives "007", 1234 gives "1234".
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

}  // namespace pinflick
