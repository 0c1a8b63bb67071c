// SocialGameCenter: the game's client of the platform's game services: the player's sign-in, the
// leaderboard and achievement screens, score and achievement-progress reports. Answers come later,
// on the main thread; each writes one log line.
#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <string>

namespace pinflick {

class SocialGameCenter : public engine::Component {
 public:
  static inline engine::Ref<SocialGameCenter> Instance;

  bool isValueable = false;  // the last sign-in succeeded

  void Awake() override { Instance = this; }

  // Signed in, by the last attempt and still by the platform.
  bool IsValueable() const;
  void InitAuthenticate();
  void ShowLeaderBoard();
  void ShowAchievements();
  void ReportGameScore(int64_t score, const std::string& leaderboardID);
  void ReportAchievements(const std::string& achievementId, double progress);
};

void RegisterSocialGameCenter();

}  // namespace pinflick
