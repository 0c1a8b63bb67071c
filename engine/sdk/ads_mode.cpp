/*
 * Holds the process-wide ads setting and converts between modes and their words by position, so
 * kAdsModeWords and AdsMode must keep the same order.
 */
#include "engine/sdk/ads_mode.h"

namespace engine::sdk {
namespace {

AdsSettings& Settings() {
  static AdsSettings settings;
  return settings;
}

}  // namespace

std::string_view AdsModeWord(AdsMode mode) { return kAdsModeWords[static_cast<size_t>(mode)]; }

std::optional<AdsMode> ParseAdsMode(std::string_view word, std::string* error) {
  for (size_t i = 0; i < kAdsModeWords.size(); ++i) {
    // "close-early" is at index 1, giving CloseEarly; matching is exact, so "Skip" finds nothing.
    if (kAdsModeWords[i] == word) return static_cast<AdsMode>(i);
  }
  if (error) {
    *error = "unknown ads mode '" + std::string(word) + "' (expected one of:";
    for (std::string_view w : kAdsModeWords) *error += " " + std::string(w);
    *error += ")";
  }
  return std::nullopt;
}

const AdsSettings& Ads() { return Settings(); }
void SetAds(AdsSettings settings) { Settings() = settings; }

}  // namespace engine::sdk
