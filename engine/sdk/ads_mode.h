// How the desktop's simulated ad networks behave, picked by `--ads MODE` for unattended runs.
//
// In a real window with no --ads given the run is interactive: the player closes a video himself
// with its close button (there from the start; closing before the countdown ends forfeits the
// reward). Unattended runs (headless, offscreen screenshots, or --ads given) follow the mode:
//   watch              the video plays out its countdown, rewards, and closes itself
//   close-early        the video is closed after 1.5 s, before any reward
//   close-then-reward  the video closes at the end of its countdown; the reward follows 0.3 s later
//   skip               the placement network has fill, and its videos end as skipped
//   none               no ad ever loads (no events at all)
//   fail-load          every load fails after the load delay, with the message "No fill"
// The placement network has fill only in skip, so the ad-unit network serves every other mode.
//
// The setting is process-wide; main thread only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine::sdk {

enum class AdsMode { Watch, CloseEarly, CloseThenReward, Skip, None, FailLoad };

// The command-line words, in the order of AdsMode.
inline constexpr std::array<std::string_view, 6> kAdsModeWords = {"watch", "close-early", "close-then-reward",
                                                                  "skip",  "none",        "fail-load"};

std::string_view AdsModeWord(AdsMode mode);
// The mode a command-line word names; nothing, with `error` naming the word and the choices, for
// any other word.
std::optional<AdsMode> ParseAdsMode(std::string_view word, std::string* error = nullptr);

struct AdsSettings {
  AdsMode mode = AdsMode::Watch;
  bool interactive = false;  // a person closes the videos; the mode is not followed
};

const AdsSettings& Ads();
void SetAds(AdsSettings settings);

// The simulation's timings, in seconds of real time.
inline constexpr double kAdLoadSeconds = 0.6;
inline constexpr double kRewardCountdownSeconds = 5.0;
inline constexpr double kCloseEarlySeconds = 1.5;
inline constexpr double kLateRewardSeconds = 0.3;    // close-then-reward: from the close to the reward
inline constexpr double kInterstitialSeconds = 1.0;  // unattended interstitials close themselves
inline constexpr const char* kNoFillMessage = "No fill";

}  // namespace engine::sdk
