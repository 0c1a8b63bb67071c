// The hints over the play field, as a new player meets them: the hand that teaches the pull on
// level 1 until a launch fells a pin (and never again on that profile), "Pull further" after a
// release too short to launch, and the tip of each kind of obstacle on its first level, once. And
// that they are looks only: a shot plays out the same whether the hand shows or not.
#include "game_scene.h"
#include "game_test_support.h"
#include "pinflick_command.h"

#include "engine/store/player_prefs.h"
#include "game/ui/PlayHints.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;

constexpr const char* kPullCaption = "Pull down and let go";

class HintsCommandTest : public testing::Test {
 protected:
  // A headless run on this test's store (fresh at first, kept from run to run) of level `level`
  // started as Play starts it, playing `script`; the `hint` of its state dump.
  std::string HintAfter(int level, const std::string& script) {
    const fs::path file = scratch_.Path() / "script.txt";
    std::ofstream(file) << script;
    const fs::path dump = scratch_.Path() / "state.json";
    const auto o = command_.Run({"--headless", "--autostart", "--level", std::to_string(level), "--script",
                                 file.string(), "--dump-state", dump.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto state = nlohmann::json::parse(ReadText(dump), nullptr, false);
    EXPECT_TRUE(state.is_object()) << "no state dump";
    return state.is_object() ? state.value("hint", "(no hint)") : "";
  }

  game_test::ScratchFolder scratch_;
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

struct PullCase {
  const char* name;
  const char* script;
  const char* hint;
};

void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class PullHintTest : public HintsCommandTest, public testing::WithParamInterface<PullCase> {};

TEST_P(PullHintTest, LevelOneOnAFreshProfile) { EXPECT_EQ(HintAfter(1, GetParam().script), GetParam().hint); }

INSTANTIATE_TEST_SUITE_P(
    Moments, PullHintTest,
    testing::Values(PullCase{"BeforeAnyInput", "wait 1\n", kPullCaption},
                    PullCase{"WhilePressed", "wait 1\npress 0.5 0.5\nmove 0.5 0.45\nwait 0.5\n", ""},
                    PullCase{"SoonAfterAPress", "wait 1\npress 0.5 0.5\nwait 0.2\nrelease 0.5 0.5\nwait 2\n", ""},
                    PullCase{"FourSecondsAfterAPress", "wait 1\npress 0.5 0.5\nwait 0.2\nrelease 0.5 0.5\nwait 4.5\n",
                             kPullCaption},
                    PullCase{"AfterAMissThatFelledNoPin", "wait 1\ndrag 0.5 0.6 0.9 0.3 0.3\nwait 9\n", kPullCaption},
                    PullCase{"TooShortAPull", "wait 1\ndrag 0.5 0.5 0.5 0.45 0.2\nwait 0.3\n", "Pull further"},
                    PullCase{"ATap", "wait 1\npress 0.5 0.5\nrelease 0.5 0.5\nwait 0.3\n", "Pull further"},
                    PullCase{"APushUpward", "wait 1\ndrag 0.5 0.4 0.5 0.6 0.2\nwait 0.3\n", "Pull down to launch"},
                    PullCase{"TooShortAPullASecondLater", "wait 1\ndrag 0.5 0.5 0.5 0.45 0.2\nwait 1.5\n", ""}),
    [](const testing::TestParamInfo<PullCase>& p) { return p.param.name; });

TEST_F(HintsCommandTest, ALaunchThatFellsAPinEndsTheHandForGood) {
  EXPECT_EQ(HintAfter(1, "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n"), "");
  EXPECT_EQ(command_.Prefs()["PullTaught"], "1");
  // A new run on the same store: no hand, before input or after a long wait.
  EXPECT_EQ(HintAfter(1, "wait 1\n"), "");
  EXPECT_EQ(HintAfter(1, "wait 1\npress 0.5 0.5\nrelease 0.5 0.5\nwait 5\n"), "");
}

TEST_F(HintsCommandTest, NoHandBeyondLevelOne) { EXPECT_EQ(HintAfter(2, "wait 1\n"), ""); }

struct TipCase {
  int level;
  const char* kind;
  const char* tip;
};

void PrintTo(const TipCase& c, std::ostream* os) { *os << c.kind; }

class TipTest : public HintsCommandTest, public testing::WithParamInterface<TipCase> {};

// The first level of each kind in the game's list shows its tip on its first play, and never again.
TEST_P(TipTest, ShowsOnItsFirstLevelOnce) {
  EXPECT_EQ(HintAfter(GetParam().level, "wait 1\n"), GetParam().tip);
  EXPECT_EQ(command_.Prefs()[std::string("KindMet") + GetParam().kind], "1");
  EXPECT_EQ(HintAfter(GetParam().level, "wait 1\n"), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TipTest,
                         testing::Values(TipCase{6, "StaticWall", "Aim around the grey walls"},
                                         TipCase{11, "BouncyWall", "Pink walls bounce"},
                                         TipCase{16, "TriangleWall", "Grey wedges turn the ball aside"},
                                         TipCase{21, "MoveWall", "Orange walls slide"},
                                         TipCase{27, "RotateWall", "Yellow walls turn"},
                                         TipCase{33, "MoveUpWall", "Teal walls rise"},
                                         TipCase{39, "SpeedGround", "Speed pads push the ball"},
                                         TipCase{45, "RotateCircle", "Circles swing their walls round"},
                                         TipCase{51, "Bomb", "Bombs blast pins"}),
                         [](const testing::TestParamInfo<TipCase>& p) { return std::string(p.param.kind); });

TEST_F(HintsCommandTest, ATipFadesAfterAFewSecondsOrAtTheFirstLaunch) {
  EXPECT_EQ(HintAfter(11, "wait 6\n"), "");
  EXPECT_EQ(HintAfter(6, "wait 0.8\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 0.6\n"), "");
}

// A level between the first levels of two kinds shows nothing: its kinds' tips were met before.
TEST_F(HintsCommandTest, NoTipOnALevelOfKindsAlreadyMet) {
  EXPECT_EQ(HintAfter(6, "wait 1\n"), "Aim around the grey walls");
  EXPECT_EQ(HintAfter(7, "wait 1\n"), "");
}

// Where the ball and every pin are, frame by frame, through a straight shot on level 1 made after
// 2 s of waiting; on a fresh profile (the hand shows) or one that has learnt the pull.
std::vector<glm::vec3> ShotOnLevelOne(bool pullTaught, std::string* hintBeforeShot) {
  game_test::ScratchFolder scratch;
  playfield_test::GameScene game(scratch.Path() / "data", 1);
  if (pullTaught) engine::PlayerPrefs::SetInt(pinflick::PlayHints::kPullTaughtKey, 1);
  game.Start();
  game.Frames(90);
  *hintBeforeShot = pinflick::PlayHints::Instance ? pinflick::PlayHints::Instance->ShownText() : "(no hints)";
  std::vector<glm::vec3> track;
  auto record = [&] {
    if (game.ball()) track.push_back(game.ball()->transform().position());
    for (const pinflick::Bowling* pin : game.level().Pins()) track.push_back(pin->transform().position());
  };
  game.Drag(game.At(0.5f, 0.6f), game.At(0.51f, 0.3f));
  for (int i = 0; i < 240; ++i) {
    record();
    game.Frame();
  }
  return track;
}

TEST(HintsLooksOnlyTest, AShotPlaysTheSameWithTheHandShownOrNot) {
  std::string shown, notShown;
  const std::vector<glm::vec3> withHand = ShotOnLevelOne(false, &shown);
  const std::vector<glm::vec3> withoutHand = ShotOnLevelOne(true, &notShown);
  EXPECT_EQ(shown, kPullCaption);
  EXPECT_EQ(notShown, "");
  ASSERT_EQ(withHand.size(), withoutHand.size());
  for (size_t i = 0; i < withHand.size(); ++i) ASSERT_EQ(withHand[i], withoutHand[i]) << "at " << i;
}

}  // namespace
