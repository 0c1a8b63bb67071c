// The launch from the player's pull, in the game scene on real physics: which drags launch and
// which do not, where the ball goes, the clamps on the pull, the times a press must do nothing, and
// the aim line shown while dragging.
#include "engine/core/layers.h"
#include "engine/render/mesh.h"
#include "game_scene.h"
#include "game/playfield/RayPointLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using game_test::ScratchFolder;
using pinflick::E_GameState;
using playfield_test::BodyOf;
using playfield_test::GameScene;

int BallsInScene(GameScene& g) {
  int n = 0;
  for (auto* b : g.scene().FindObjectsOfType<pinflick::BowlingBall>()) n += b->gameObject().isDestroying() ? 0 : 1;
  return n;
}

std::vector<bool> DotsShown(GameScene& g) {
  std::vector<bool> shown;
  for (auto& dot : g.level().rayPointLine->pointObjs) shown.push_back(dot && dot->activeSelf());
  return shown;
}

// Which dots wear the aim line's dimmed look.
std::vector<bool> DotsDimmed(GameScene& g) {
  const pinflick::RayPointLine& aim = *g.level().rayPointLine;
  std::vector<bool> dimmed;
  for (auto& dot : aim.pointObjs) {
    const auto* r = dot ? dot->GetComponent<engine::MeshRenderer>() : nullptr;
    dimmed.push_back(r && !aim.dimMaterial.empty() && r->material.path == aim.dimMaterial.path);
  }
  return dimmed;
}

std::vector<glm::vec3> DotPlaces(GameScene& g) {
  std::vector<glm::vec3> at;
  for (auto& dot : g.level().rayPointLine->pointObjs) at.push_back(dot->transform().position());
  return at;
}

// A drag fed to the pointer as a script would feed it; what the aim line showed in its last
// frame before the release, and how the ball (if any) moves once it rolls.
struct DragResult {
  bool launched = false;
  std::vector<bool> dotsBeforeRelease;
  std::vector<bool> dimmedBeforeRelease;
  std::vector<glm::vec3> dotPlaces;
  std::vector<bool> dotsAfterRelease;
  glm::vec3 velocity{0.0f};
};

DragResult DragAndWatch(GameScene& g, glm::vec2 from, glm::vec2 to, int frames = 18) {
  DragResult r;
  const int ballsBefore = BallsInScene(g);
  g.input().PointerDown(from);
  g.Frame();
  for (int k = 1; k <= frames; ++k) {
    g.input().PointerMove(from + (to - from) * (static_cast<float>(k) / static_cast<float>(frames)));
    g.Frame();
  }
  r.dotsBeforeRelease = DotsShown(g);
  r.dimmedBeforeRelease = DotsDimmed(g);
  r.dotPlaces = DotPlaces(g);
  g.input().PointerUp(to);
  g.Frame();
  r.dotsAfterRelease = DotsShown(g);
  r.launched = BallsInScene(g) > ballsBefore;
  if (r.launched && g.ball()) {
    g.Frames(3);  // the launch force acts over the first physics step
    r.velocity = BodyOf(*g.ball()).velocity();
  }
  return r;
}

bool All(const std::vector<bool>& v, bool value) {
  for (bool b : v) {
    if (b != value) return false;
  }
  return !v.empty();
}

struct PullCase {
  const char* name;
  glm::vec2 from, to;  // pixels on the 540 x 960 screen, y up
  bool launches;
  int sideways;  // the sign of the ball's x velocity
};

class PullTest : public testing::TestWithParam<PullCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(PullTest, LaunchesOnlyAPullBackOfMoreThanATenthOfTheScreen) {
  const PullCase& c = GetParam();
  GameScene g(scratch_.Path(), 1);
  g.Start();
  const int balls = g.level().GetLeftBallNum();
  const DragResult r = DragAndWatch(g, c.from, c.to);
  ASSERT_EQ(r.launched, c.launches);
  EXPECT_TRUE(All(r.dotsAfterRelease, false)) << "the aim line stays up after the release";
  // The dots a pull shows are dimmed while letting go would launch nothing, lit when it launches.
  ASSERT_FALSE(g.level().rayPointLine->dimMaterial.empty());
  for (size_t i = 0; i < r.dotsBeforeRelease.size(); ++i) {
    if (r.dotsBeforeRelease[i]) {
      EXPECT_EQ(r.dimmedBeforeRelease[i], !c.launches) << "dot " << i;
    }
  }
  if (!c.launches) {
    EXPECT_EQ(g.level().GetLeftBallNum(), balls);
    EXPECT_TRUE(g.gm().mCanShootBall);
    EXPECT_TRUE(g.fakeBallShown());
    return;
  }
  EXPECT_EQ(g.level().GetLeftBallNum(), balls - 1);
  EXPECT_GT(r.velocity.z, 0.0f) << "the ball goes up the lane";
  if (c.sideways == 0) {
    EXPECT_EQ(g.flick().forcevex.x, 0.0f) << "a straight pull has no sideways part";
    EXPECT_LT(std::abs(r.velocity.x), 1e-5f * r.velocity.z);
  } else {
    EXPECT_GT(r.velocity.x * static_cast<float>(c.sideways), 0.5f) << "x velocity " << r.velocity.x;
  }
  // It goes the way the aim line pointed.
  ASSERT_TRUE(All(r.dotsBeforeRelease, true));
  const glm::vec3 aim = r.dotPlaces.back() - r.dotPlaces.front();
  const glm::vec3 flat(r.velocity.x, 0.0f, r.velocity.z);
  EXPECT_GT(glm::dot(glm::normalize(aim), glm::normalize(flat)), 0.9999f);
}

INSTANTIATE_TEST_SUITE_P(Drags, PullTest,
                         testing::Values(PullCase{"EndsAboveItsStart", {270, 480}, {270, 700}, false, 0},
                                         PullCase{"EndsAboveItsStartSideways", {270, 480}, {100, 520}, false, 0},
                                         PullCase{"PullOfATenthOfTheScreen", {270, 576}, {270, 480}, false, 0},
                                         PullCase{"ShorterPull", {270, 576}, {270, 540}, false, 0},
                                         PullCase{"SidewaysOnly", {270, 576}, {60, 576}, false, 0},
                                         PullCase{"FarSidewaysWithAShortPull", {270, 576}, {20, 490}, false, 0},
                                         PullCase{"JustOverATenth", {270, 576}, {270, 479}, true, 0},
                                         PullCase{"StraightFullPull", {270, 576}, {270, 288}, true, 0},
                                         PullCase{"DownLeftGoesRight", {270, 576}, {170, 336}, true, +1},
                                         PullCase{"DownRightGoesLeft", {270, 576}, {370, 336}, true, -1}),
                         [](const testing::TestParamInfo<PullCase>& p) { return p.param.name; });

// A slow frame can take a whole quick flick at once (press, moves and release between two frames):
// it launches as the same pull made over many frames does, from where the press went down.
TEST(FlickInOneFrame, LaunchesAsTheSamePullOverManyFrames) {
  ScratchFolder scratch;
  const glm::vec2 from{270, 576}, to{200, 336};
  glm::vec3 overFrames{0.0f};
  {
    GameScene g(scratch.Path() / "frames", 1);
    g.Start();
    const DragResult r = DragAndWatch(g, from, to);
    ASSERT_TRUE(r.launched);
    overFrames = r.velocity;
  }
  GameScene g(scratch.Path() / "one", 1);
  g.Start();
  const int balls = BallsInScene(g);
  g.input().PointerDown(from);
  for (int k = 1; k <= 18; ++k) g.input().PointerMove(from + (to - from) * (static_cast<float>(k) / 18.0f));
  g.input().PointerUp(to);
  g.Frame();
  ASSERT_GT(BallsInScene(g), balls) << "the flick launched nothing";
  ASSERT_NE(g.ball(), nullptr);
  g.Frames(3);
  EXPECT_LT(glm::length(BodyOf(*g.ball()).velocity() - overFrames), 1e-3f * glm::length(overFrames));
}

// Pulls that reach or pass the clamps (half the screen's width sideways, a quarter of its height
// back): each group launches exactly alike and shows the same aim line.
struct ClampGroup {
  const char* name;
  std::vector<std::pair<glm::vec2, glm::vec2>> drags;
};

class ClampTest : public testing::TestWithParam<ClampGroup> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(ClampTest, PullsBeyondTheClampsLaunchAsAtTheClamps) {
  const ClampGroup& c = GetParam();
  std::vector<DragResult> results;
  for (size_t i = 0; i < c.drags.size(); ++i) {
    GameScene g(scratch_.Path() / std::to_string(i), 1);
    g.Start();
    results.push_back(DragAndWatch(g, c.drags[i].first, c.drags[i].second));
    ASSERT_TRUE(results.back().launched) << "drag " << i;
  }
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].velocity, results[0].velocity) << "drag " << i;
    EXPECT_EQ(results[i].dotPlaces, results[0].dotPlaces) << "drag " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clamps, ClampTest,
    testing::Values(
        ClampGroup{"BackOnly", {{{270, 700}, {270, 460}}, {{270, 900}, {270, 10}}, {{270, 800}, {270, 300}}}},
        ClampGroup{"BackAndToTheLeft", {{{270, 700}, {0, 460}}, {{300, 900}, {10, 20}}, {{540, 960}, {0, 0}}}},
        ClampGroup{"BackAndToTheRight", {{{270, 700}, {540, 460}}, {{0, 900}, {540, 100}}, {{10, 700}, {530, 300}}}}),
    [](const testing::TestParamInfo<ClampGroup>& p) { return p.param.name; });

// Times when a full straight pull must launch nothing and change nothing.
struct BlockedCase {
  const char* name;
  std::function<void(GameScene&)> setUp;
};

class BlockedPressTest : public testing::TestWithParam<BlockedCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(BlockedPressTest, LaunchesNothing) {
  GameScene g(scratch_.Path(), 1);
  GetParam().setUp(g);
  const int balls = g.level().GetLeftBallNum();
  const bool gate = g.gm().mCanShootBall;
  const bool fake = g.fakeBallShown();
  const int inScene = BallsInScene(g);
  pinflick::BowlingBall* inPlay = g.ball();
  const DragResult r = DragAndWatch(g, {270, 576}, {270, 288});
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(BallsInScene(g), inScene);
  EXPECT_EQ(g.ball(), inPlay);
  EXPECT_EQ(g.level().GetLeftBallNum(), balls);
  EXPECT_EQ(g.gm().mCanShootBall, gate);
  EXPECT_EQ(g.fakeBallShown(), fake);
  EXPECT_FALSE(All(r.dotsBeforeRelease, true)) << "the aim line showed";
}

INSTANTIATE_TEST_SUITE_P(Moments, BlockedPressTest,
                         testing::Values(BlockedCase{"InTheMenu", [](GameScene&) {}},
                                         BlockedCase{"WhileTheBallRolls",
                                                     [](GameScene& g) {
                                                       g.Start();
                                                       g.Drag(g.At(0.5f, 0.6f), g.At(playfield_test::kWide, 0.3f));
                                                       ASSERT_NE(g.ball(), nullptr);
                                                     }},
                                         BlockedCase{"AfterTheLevelIsWon",
                                                     [](GameScene& g) {
                                                       g.Start();
                                                       g.Drag(g.At(0.5f, 0.6f), g.At(playfield_test::kStraight, 0.3f));
                                                       ASSERT_TRUE(g.SpendBall());
                                                       g.Frames(30);
                                                       ASSERT_EQ(g.gm().mGameState, E_GameState::OverGame);
                                                     }},
                                         BlockedCase{"WhilePaused",
                                                     [](GameScene& g) {
                                                       g.Start();
                                                       g.gm().mGameState = E_GameState::PauseGame;
                                                     }},
                                         BlockedCase{"GateOpenButNotInPlay",
                                                     [](GameScene& g) {
                                                       g.Start();
                                                       g.gm().mGameState = E_GameState::ReadyGame;
                                                       ASSERT_TRUE(g.gm().mCanShootBall);
                                                     }}),
                         [](const testing::TestParamInfo<BlockedCase>& p) { return p.param.name; });

// A pull made a moment early: in the half second between Play and the open gate (the ball already
// sits on the launch spot), or begun while the next ball is coming. It is the pull the player made,
// measured from where it began, and launched as soon as the gate opens; a pull let go while there is
// no ball on the launch spot launches nothing.
struct EarlyPullCase {
  const char* name;
  bool afterASpentBall;  // else just after Play
  bool heldUntilOpen;    // else let go before the gate opens
  bool launches;
};

class EarlyPullTest : public testing::TestWithParam<EarlyPullCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(EarlyPullTest, IsThePullThePlayerMade) {
  const EarlyPullCase& c = GetParam();
  const glm::vec2 from{200, 560}, to{250, 300};
  GameScene g(scratch_.Path(), 1);
  if (c.afterASpentBall) {
    g.Start();
    g.Drag(g.At(0.5f, 0.6f), g.At(playfield_test::kWide, 0.3f));
    ASSERT_TRUE(g.SpendBall());
  } else {
    g.gm().menuPanel->ButtonStartGame();
    g.Frames(5);
  }
  ASSERT_FALSE(g.gm().mCanShootBall);
  const int balls = g.level().GetLeftBallNum();
  const int inScene = BallsInScene(g);

  g.input().PointerDown(from);
  g.Frame();
  bool dotsWithNoBall = false;
  for (int k = 1; k <= 6; ++k) {
    g.input().PointerMove(from + (to - from) * (static_cast<float>(k) / 6.0f));
    g.Frame();
    dotsWithNoBall = dotsWithNoBall || (!g.fakeBallShown() && !All(DotsShown(g), false));
  }
  if (c.heldUntilOpen) {
    ASSERT_TRUE(g.FramesUntil(
        [&] {
          g.input().PointerMove(to);
          dotsWithNoBall = dotsWithNoBall || (!g.fakeBallShown() && !All(DotsShown(g), false));
          return g.gm().mCanShootBall;
        },
        60));
  }
  ASSERT_EQ(g.gm().mCanShootBall, c.heldUntilOpen)
      << "the gate opened before the pull was let go: the case tests nothing";
  EXPECT_FALSE(dotsWithNoBall) << "the aim line showed while no ball sat on the launch spot";
  g.input().PointerUp(to);
  g.Frame();
  if (!c.heldUntilOpen) {  // it waits for the gate; then one frame more, for the launch
    g.FramesUntil([&] { return g.gm().mCanShootBall; }, 60);
    g.Frame();
  }
  EXPECT_EQ(BallsInScene(g) > inScene, c.launches);
  if (!c.launches) {
    EXPECT_EQ(g.level().GetLeftBallNum(), balls);
    const DragResult next = DragAndWatch(g, {270, 576}, {270, 288});
    EXPECT_TRUE(next.launched) << "the next pull launches as usual";
    return;
  }
  EXPECT_EQ(g.level().GetLeftBallNum(), balls - 1);
  EXPECT_EQ(g.flick().forcevex, pinflick::PullOf(glm::vec3(from, 0), glm::vec3(to, 0)).direction)
      << "launched unlike the pull that was made";
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlyPullTest,
                         testing::Values(EarlyPullCase{"LetGoJustAfterPlay", false, false, true},
                                         EarlyPullCase{"HeldFromJustAfterPlay", false, true, true},
                                         EarlyPullCase{"HeldFromBeforeTheNextBall", true, true, true},
                                         EarlyPullCase{"LetGoBeforeTheNextBall", true, false, false}),
                         [](const testing::TestParamInfo<EarlyPullCase>& p) { return p.param.name; });

class AimLineTest : public testing::Test {
 protected:
  ScratchFolder scratch_;
};

TEST_F(AimLineTest, DotsLieEvenlyFromTheLaunchSpotAlongThePullAndHideAboveTheStart) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  pinflick::RayPointLine& aim = *g.level().rayPointLine;
  ASSERT_EQ(aim.pointObjs.size(), 14u);
  EXPECT_TRUE(All(DotsShown(g), false)) << "dots before any press";
  const glm::vec3 spot = aim.transform().position();

  const glm::vec2 from(270, 576);
  g.input().PointerDown(from);
  g.Frame();
  for (glm::vec2 at : {glm::vec2(250, 500), glm::vec2(200, 400), glm::vec2(150, 300)}) {
    g.input().PointerMove(at);
    g.Frame();
    ASSERT_TRUE(All(DotsShown(g), true));
    const auto places = DotPlaces(g);
    EXPECT_EQ(places.front(), spot);
    const glm::vec3 step = places[1] - places[0];
    EXPECT_GT(step.z, 0.0f) << "pulled back, the line points up the lane";
    EXPECT_GT(step.x, 0.0f) << "pulled to the left, it points to the right";
    EXPECT_NEAR(step.y, 0.0f, 1e-6f);
    for (size_t i = 1; i < places.size(); ++i) {
      const glm::vec3 d = places[i] - places[i - 1];
      EXPECT_NEAR(glm::distance(d, step), 0.0f, 1e-4f) << "dot " << i;
    }
  }
  // Above the start the drag is no pull: the line goes, and comes back below it.
  g.input().PointerMove(from + glm::vec2(0, 40));
  g.Frame();
  EXPECT_TRUE(All(DotsShown(g), false));
  g.input().PointerMove(from - glm::vec2(0, 200));
  g.Frame();
  EXPECT_TRUE(All(DotsShown(g), true));
  g.input().PointerUp(from - glm::vec2(0, 200));
  g.Frame();
  EXPECT_TRUE(All(DotsShown(g), false));
}

struct WallCase {
  const char* name;
  const char* layer;
  int dotsShown;
};

class AimLineWallTest : public testing::TestWithParam<WallCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(AimLineWallTest, StopsAtTheFirstWall) {
  const WallCase& c = GetParam();
  GameScene g(scratch_.Path(), 1);
  g.Start();
  // Across the lane, its near face 2.85 in front of the launch spot (which stands at z = -8).
  engine::GameObject* wall = g.scene().CreateObject("Barrier");
  wall->SetLayer(engine::LayerFromName(c.layer));
  wall->transform().SetPosition({0, 0, -5});
  auto* box = wall->AddComponent<engine::BoxCollider>();
  box->size = {6, 1, 0.3f};
  box->center = {0, 0.5f, 0};
  g.Frame();

  // A full straight pull lays the dots 0.75 apart: 0, 0.75, 1.5, 2.25 are before the wall.
  g.input().PointerDown({270, 576});
  g.Frame();
  g.input().PointerMove({270, 288});
  g.Frame();
  const auto shown = DotsShown(g);
  ASSERT_EQ(shown.size(), 14u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i], static_cast<int>(i) < c.dotsShown) << "dot " << i;
  }
  g.input().PointerUp({270, 288});
  g.Frame();
  EXPECT_TRUE(All(DotsShown(g), false));
}

INSTANTIATE_TEST_SUITE_P(Walls, AimLineWallTest,
                         testing::Values(WallCase{"OnTheWallLayer", "Wall", 4}, WallCase{"NotAWall", "Default", 14}),
                         [](const testing::TestParamInfo<WallCase>& p) { return p.param.name; });

}  // namespace
