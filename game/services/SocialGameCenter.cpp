/*
 * Wraps the platform's sign-in, its two score screens and its reports behind one component.
 * InitAuthenticate starts the sign-in, and its later answer sets isValueable. The two screens open
 * only for a signed-in player, while reports need no more than an existing service.
 */
#include "game/services/SocialGameCenter.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/sdk/game_services.h"

namespace pinflick {

namespace {
// Exists is tested first, so Get is not called where the platform has no game services.
bool SignedIn() { return engine::GameServices::Exists() && engine::GameServices::Get().IsAuthenticated(); }
}  // namespace

// The flag changes only when a sign-in answer arrives, so the platform is asked as well in case
// the session has ended since.
bool SocialGameCenter::IsValueable() const { return isValueable && SignedIn(); }

void SocialGameCenter::InitAuthenticate() {
  if (!engine::GameServices::Exists()) return;
  // The answer comes later, when the component may be gone; the Ref is tested before the flag is
  // written.
  engine::Ref<SocialGameCenter> self = this;
  engine::GameServices::Get().Authenticate([self](bool success) {
    engine::log::Debug("{}", success ? "login result is ok" : "login result is fail");
    if (self) self->isValueable = success;
  });
}

void SocialGameCenter::ShowLeaderBoard() {
  if (!SignedIn()) {
    engine::log::Debug("------- InitAuthenticate first ---------");
    return;
  }
  engine::GameServices::Get().ShowLeaderboardUI();
}

void SocialGameCenter::ShowAchievements() {
  if (!SignedIn()) {
    engine::log::Debug("------- InitAuthenticate first ---------");
    return;
  }
  engine::GameServices::Get().ShowAchievementsUI();
}

void SocialGameCenter::ReportGameScore(int64_t score, const std::string& leaderboardID) {
  engine::log::Debug("Reporting score {} on leaderboard {}", score, leaderboardID);
  // Sign-in is not checked here: a signed-out report is still passed on, and its outcome shows
  // only in the log.
  if (!engine::GameServices::Exists()) return;
  engine::GameServices::Get().ReportScore(score, leaderboardID, [](bool success) {
    engine::log::Debug("{}", success ? "Reported score successfully" : "Failed to report score");
  });
}

void SocialGameCenter::ReportAchievements(const std::string& achievementId, double progress) {
  if (!engine::GameServices::Exists()) return;
  engine::GameServices::Get().ReportProgress(achievementId, progress, [](bool success) {
    engine::log::Debug("{}", success ? "Successfully reported achievement progress" : "Failed to report achievement");
  });
}

void RegisterSocialGameCenter() { engine::TypeRegistry::Get().Register<SocialGameCenter>("SocialGameCenter"); }

}  // namespace pinflick
