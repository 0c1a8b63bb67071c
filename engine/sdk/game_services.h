// The game-services platform as a desktop stand-in: a local player who signs in, leaderboards and
// achievements kept in the preferences store, and their screens as full-screen overlays.
//
// The platform answers after a moment of real time (answerSeconds), through callbacks that come on
// the main thread at the start of a later frame: add the one GameServices to the engine's systems.
// Reports made while signed out are refused (the callback gets false) and nothing is kept. Scores
// keep the best per leaderboard, achievement progress (percent, 0..100) the highest per
// achievement; each is saved at once.
//
// The overlays are built in the active scene as a last top-level object with its own canvas, so
// they draw over everything; a veil takes every press under them; the close button removes them.
// Main thread only.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class GameObject;

class GameServices : public EngineSystem {
 public:
  // Store keys: "gs.score.<leaderboardId>" (decimal text, 64-bit) and
  // "gs.achievement.<achievementId>" (decimal text, percent).
  static constexpr const char* kScorePrefix = "gs.score.";
  static constexpr const char* kAchievementPrefix = "gs.achievement.";
  static constexpr const char* kPlayerName = "Local Player";

  float answerSeconds = 0.5f;  // real time the platform takes to answer

  GameServices();
  ~GameServices() override;
  static GameServices& Get();
  static bool Exists();

  using Answer = std::function<void(bool success)>;

  // Signs the local player in; `callback` tells whether it worked.
  void Authenticate(Answer callback);
  bool IsAuthenticated() const { return signedIn_; }
  // The player signs out on the platform's side (settings of the platform, not of the game).
  void SignOut() { signedIn_ = false; }

  void ReportScore(int64_t score, const std::string& leaderboardId, Answer callback);
  void ReportProgress(const std::string& achievementId, double progress, Answer callback);

  // Open the screens; signed out, nothing opens (false) and a line is logged.
  bool ShowLeaderboardUI();
  bool ShowAchievementsUI();
  bool overlayShowing() const { return static_cast<bool>(overlay_); }

  // What the store holds, sorted by id.
  static std::vector<std::pair<std::string, int64_t>> Scores();
  static std::vector<std::pair<std::string, double>> Achievements();

  // Test hook: whether the next sign-ins succeed (true by default).
  void SetSignInSucceeds(bool succeeds) { signInSucceeds_ = succeeds; }

  void BeginFrame() override;
  void SceneChanged(Scene*) override { overlay_.reset(); }

 private:
  struct Pending {
    double secondsLeft = 0;
    std::function<void()> fn;
  };
  void Later(std::function<void()> fn);
  bool ShowOverlay(const std::string& heading, const std::vector<std::pair<std::string, std::string>>& rows);

  std::vector<Pending> pending_;
  Ref<GameObject> overlay_;
  bool signedIn_ = false;
  bool signInSucceeds_ = true;
};

// The component of an overlay's top object: the close button calls ButtonCloseOverlay.
class GameServicesOverlay : public Component {
 public:
  void ButtonCloseOverlay();
};

}  // namespace engine
