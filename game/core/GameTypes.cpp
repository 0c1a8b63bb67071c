/*
 * Turns shared game values into text and checks price text from the catalogue.
 */
#include "game/core/GameTypes.h"

#include <charconv>
#include <cstdio>

namespace pinflick {

std::string_view GameStateName(E_GameState state) {
  const auto i = static_cast<size_t>(state);
  const auto& names = engine::EnumNames<E_GameState>::names;
  // A negative state casts to a huge index, so this one test catches both ends.
  return i < names.size() ? names[i] : std::string_view("Unknown");
}

std::string CheckPrice(const std::string& price) {
  if (price.empty()) return {};
  int coins = 0;
  const char* end = price.data() + price.size();
  const auto [stop, ec] = std::from_chars(price.data(), end, coins);
  // from_chars accepts a leading minus, so "-5" is refused here; "12a" fails on `stop` and
  // 2147483648 on `ec`.
  const bool digits = price.front() >= '0' && price.front() <= '9';
  if (!digits || ec != std::errc() || stop != end) {
    return "price '" + price + "' is not a whole number of coins from 0 to 2147483647 (or empty: not for sale)";
  }
  return {};
}

std::string ThreeDigitId(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

}  // namespace pinflick
