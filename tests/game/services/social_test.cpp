// The game's client of the game services: sign-in, the screens only for a signed-in player, and
// the reports' log lines.
#include "game/services/SocialGameCenter.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/sdk/game_services.h"
#include "engine/ui/ui_system.h"
#include "game_test_support.h"
#include "log_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pinflick::SocialGameCenter;

using pf_test_support::LogLinesWith;

// Drives the game services client inside a small engine with input, UI and services systems, and
// checks it by the services' state and by counted log lines. The fixture puts the client on a
// scene object; each test starts a sign-in with InitAuthenticate and runs a second of frames
// before it looks at the answer.
class SocialTest : public testing::Test {
 protected:
  SocialTest() {
    engine_.AddSystem(&input_);
    engine_.AddSystem(&ui_);
    engine_.AddSystem(&services_);
    engine_.SetScene(std::make_unique<engine::Scene>("game"));
    social_ = engine_.scene()->CreateObject("SDKCombo")->AddComponent<SocialGameCenter>();
  }
  // The systems are declared after engine_ and so are destroyed before it. They are removed here,
  // after the scene, so that the engine holds no pointer to a dead system.
  ~SocialTest() override {
    engine_.SetScene(nullptr);
    engine_.RemoveSystem(&services_);
    engine_.RemoveSystem(&ui_);
    engine_.RemoveSystem(&input_);
  }
  // Runs whole frames of 1/60 s. Adding 0.5 rounds to the nearest count, so 1.0 gives 60 frames.
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine_.RunFrame(1.0 / 60);
  }

  // Declared before store_, which opens its file inside this folder.
  game_test::ScratchFolder scratch_;
  game_test::InstalledStore store_{scratch_.Path() / "prefs.db"};
  engine::Engine engine_;
  engine::Input input_;
  engine::UiSystem ui_;
  engine::GameServices services_;
  SocialGameCenter* social_ = nullptr;
};

TEST_F(SocialTest, TheScreensWaitForASignInAndIsValueableFollowsThePlatform) {
  // Counted beforehand, so that the same line already in the log does not matter.
  const int before = LogLinesWith("------- InitAuthenticate first ---------");
  EXPECT_FALSE(social_->IsValueable());
  social_->ShowLeaderBoard();
  EXPECT_EQ(LogLinesWith("------- InitAuthenticate first ---------"), before + 1);
  EXPECT_FALSE(services_.overlayShowing());

  social_->InitAuthenticate();
  Seconds(1.0);
  EXPECT_TRUE(social_->IsValueable());
  EXPECT_GE(LogLinesWith("login result is ok"), 1);
  social_->ShowLeaderBoard();
  EXPECT_TRUE(services_.overlayShowing());

  services_.SignOut();
  EXPECT_FALSE(social_->IsValueable()) << "signed out on the platform's side";
}

TEST_F(SocialTest, AFailedSignInLeavesItOff) {
  services_.SetSignInSucceeds(false);
  social_->InitAuthenticate();
  Seconds(1.0);
  EXPECT_FALSE(social_->isValueable);
  EXPECT_GE(LogLinesWith("login result is fail"), 1);
}

TEST_F(SocialTest, AScoreReportSaysWhatGoesOutThenHowItWent) {
  social_->InitAuthenticate();
  Seconds(1.0);
  social_->ReportGameScore(250, "best_total");
  // The outgoing line is there before a frame has run; the outcome is looked for a second later.
  EXPECT_GE(LogLinesWith("Reporting score 250 on leaderboard best_total"), 1);
  Seconds(1.0);
  EXPECT_GE(LogLinesWith("Reported score successfully"), 1);
}

}  // namespace
