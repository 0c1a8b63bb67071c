// Pointer dispatch: which widget a press reaches, what it is told, when a release is a click, and
// that the play field is kept out of presses the interface takes.
#include "ui_world.h"

#include "engine/audio/audio_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui_test {
namespace {

using engine::GameObject;
using engine::Widget;
using testing::ElementsAre;
using testing::IsEmpty;

// Two buttons side by side and one over the middle of both, each telling its presses.
class DispatchTest : public testing::Test {
 protected:
  // Left covers x from -250 to -50 and Right from 50 to 250, both y from -100 to 100. The "down"
  // and "up" lines in the journal come from PressProbe and the "go" line from Host. Each button
  // targets itself, so its click is journalled under its own name.
  DispatchTest() {
    for (auto [name, x] : {std::pair{"Left", -150.0f}, {"Right", 150.0f}}) {
      engine::Button& b = world.AddButton(name, nullptr, {200, 200}, {x, 0});
      b.gameObject().AddComponent<PressProbe>();
      b.target = &b.gameObject();
      b.gameObject().AddComponent<Host>();
    }
  }
  // The path must exist: the result of Find is used without a check.
  GameObject& Obj(const std::string& path) { return world.canvasObject->transform().Find(path)->gameObject(); }

  UiWorld world{{540, 960}};
};

TEST_F(DispatchTest, ATapPressesReleasesAndClicksTheWidgetUnderThePointer) {
  world.Press({-150, 0});
  // Input is handled when a frame runs, so the journal is read only after Run.
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down"));
  EXPECT_TRUE(world.input.pointerClaimed()) << "the play field must not see it";
  world.Run(3);
  // Moves 10 units each way, which is still close enough to count as a click.
  world.Release({-140, 10});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go"));
  EXPECT_TRUE(world.input.pointerClaimed()) << "claimed through the frame of its release";
  world.Run(1);
  EXPECT_FALSE(world.input.pointerClaimed());
}

TEST_F(DispatchTest, APressOnNothingIsLeftToThePlayField) {
  world.Tap({0, 400});
  EXPECT_THAT(world.journal, IsEmpty());
  world.Press({0, 400});
  world.Run(1);
  EXPECT_FALSE(world.input.pointerClaimed());
}

TEST_F(DispatchTest, PressAndReleaseInOneFrameAreOnePressAndOneClick) {
  // Both events arrive before a single frame. They must be handled in order, and the claim must
  // still be visible after that frame although the pointer is already up.
  world.Press({150, 0});
  world.Release({150, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Right down", "Right up", "Right go"));
  EXPECT_TRUE(world.input.pointerClaimed());
  world.Run(5);
  EXPECT_EQ(world.journal.size(), 3u);
}

TEST_F(DispatchTest, TheTopmostWidgetWinsByDepthThenTreeOrder) {
  // Spans -300 to 300 across the middle, so it covers the tapped point of Right. It has no
  // PressProbe, which is why only its click is journalled.
  engine::Button& cover = world.AddButton("Cover", nullptr, {600, 100});
  cover.target = &cover.gameObject();
  cover.gameObject().AddComponent<Host>();
  world.Tap({150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Cover go")) << "later in tree order is on top";

  world.journal.clear();
  Obj("Right").GetComponent<Widget>()->depth = 1;
  world.Tap({150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Right down", "Right up", "Right go")) << "a higher depth is on top";
}

TEST_F(DispatchTest, AVeilTakesThePressAndNothingUnderItSeesIt) {
  // A zero size with anchors at opposite corners stretches the widget over the whole canvas, so it
  // lies above both buttons.
  Widget& veil = world.Add("Veil", nullptr, {0, 0});
  veil.anchorMin = {0, 0};
  veil.anchorMax = {1, 1};
  world.Tap({-150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go")) << "a plain widget lets presses through";

  world.journal.clear();
  // From here the veil takes the press without having anyone to tell: the journal stays empty, but
  // the pointer is still claimed, which keeps the press from the play field too.
  veil.raycastTarget = true;
  world.Press({-150, 0});
  world.Run(1);
  EXPECT_TRUE(world.input.pointerClaimed());
  world.Release({-150, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, IsEmpty());

  veil.gameObject().SetActive(false);
  world.Tap({-150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go")) << "an inactive veil is not there";
}

TEST_F(DispatchTest, InactiveAndDisabledReceiversAreSkipped) {
  engine::Button& over = world.AddButton("Over", nullptr, {200, 200}, {-150, 0});
  over.target = &over.gameObject();
  over.gameObject().AddComponent<Host>();
  over.gameObject().SetActive(false);
  world.Tap({-150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go"));

  world.journal.clear();
  over.gameObject().SetActive(true);
  // Here the object and its widget stay active and only the Button is off. That leaves the widget
  // nothing to receive a press, so it goes through to Left.
  over.SetEnabled(false);
  world.Tap({-150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go"));
}

TEST_F(DispatchTest, ClippedWidgetsAreHitOnlyInsideTheirClip) {
  // The window covers y from 200 to 400. The item's centre lies at y 100 and it is 600 high, so it
  // reaches from -200 to 400. The tap at 250 is inside both; the tap at 0 is inside the item but
  // outside the window, and so reaches Left.
  Widget& window = world.Add("Window", nullptr, {200, 200}, {-150, 300});
  window.clipChildren = true;
  // Sticks out of its window downwards, over Left.
  engine::Button& item = world.AddButton("Item", &window.gameObject(), {100, 600}, {0, -200});
  item.target = &item.gameObject();
  item.gameObject().AddComponent<Host>();

  world.Tap({-150, 250});
  EXPECT_THAT(world.journal, ElementsAre("Item go")) << "inside the window";
  world.journal.clear();
  world.Tap({-150, 0});
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go")) << "outside it the item is not there";
}

// Left spans -250..-50 by -100..100 (canvas units).
struct Drag {
  const char* name;
  glm::vec2 pressAt;
  std::vector<glm::vec2> path;  // moves while held, a frame each
  glm::vec2 releaseAt;
  bool clicks;
};

// Found by GoogleTest through the argument's type; failures then print the case's name instead of
// its raw bytes.
void PrintTo(const Drag& d, std::ostream* os) { *os << d.name; }

class DragTest : public DispatchTest, public testing::WithParamInterface<Drag> {};

// A frame runs after each move, so positions along the way are seen and not just the last one.
TEST_P(DragTest, AReleaseClicksOnlyOverTheSameWidgetWithinTheSlop) {
  const Drag& d = GetParam();
  world.Press(d.pressAt);
  world.Run(1);
  for (glm::vec2 p : d.path) {
    world.Move(p);
    world.Run(1);
  }
  world.Release(d.releaseAt);
  world.Run(1);
  std::vector<std::string> expected = {"Left down", "Left up"};
  if (d.clicks) expected.push_back("Left go");
  EXPECT_EQ(world.journal, expected) << "the release always reaches the pressed widget";
}

// WithinTheSlop ends about 22.4 units from the press and clicks; BeyondTheSlop ends 30 away and
// does not. OutAndBack returns to its start but was 60 away on the way, so the furthest distance
// counts. JustOffTheEdgeWithinTheSlop moves only 15 units, yet crosses Left's edge at -250, so
// distance alone is not enough.
INSTANTIATE_TEST_SUITE_P(Drags, DragTest,
                         testing::Values(Drag{"Still", {-150, 0}, {}, {-150, 0}, true},
                                         Drag{"WithinTheSlop", {-150, 0}, {{-140, 5}}, {-130, 10}, true},
                                         Drag{"BeyondTheSlop", {-150, 0}, {}, {-120, 0}, false},
                                         Drag{"OutAndBack", {-150, 0}, {{-150, 60}, {-150, 20}}, {-150, 0}, false},
                                         Drag{"JustOffTheEdgeWithinTheSlop", {-245, 0}, {}, {-260, 0}, false},
                                         Drag{"OntoAnotherButton", {-150, 0}, {{0, 0}, {100, 0}}, {150, 0}, false}),
                         [](const testing::TestParamInfo<Drag>& i) { return std::string(i.param.name); });

TEST_F(DispatchTest, TheSlopIsInCanvasUnitsOnAnyScreen) {
  // The interface and the test world each keep a screen size, and both must change for canvas
  // positions to land on the right pixels.
  world.ui.SetScreenSize(1080, 1920);  // 1.5 pixels a unit
  world.SetScreen({1080, 1920});
  world.Press({-150, 0});
  world.Run(1);
  // Counted in pixels, 33 would be further than the 30 that already fails as a drag, so the click
  // shows that the distance is measured in canvas units.
  world.Release({-150 + 22, 0});  // 33 pixels, 22 units
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go"));
}

TEST_F(DispatchTest, TheReleaseReachesAPressedWidgetThatWentInactive) {
  world.Press({-150, 0});
  world.Run(1);
  // Only the hit test cares about activity: the pressed widget is remembered, so its "up" still
  // arrives and whatever it began on the press can end.
  Obj("Left").SetActive(false);
  world.Release({-150, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up")) << "no click: it is not under the pointer any more";
}

TEST_F(DispatchTest, APressedWidgetDestroyedBeforeItsReleaseIsForgotten) {
  world.Press({-150, 0});
  world.Run(1);
  engine::Destroy(&Obj("Left"));
  // Runs a frame between the destruction and the release, so the object is gone by the time the
  // release looks for its pressed widget.
  world.Run(1);
  world.Release({-150, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down"));
}

TEST_F(DispatchTest, AButtonThatIsNotInteractableTakesThePressButCallsNothing) {
  engine::Button& left = *Obj("Left").GetComponent<engine::Button>();
  // The button still blocks what is behind it, so the play field does not get the press. The
  // PressProbe on the same object stays silent as well, not just the button's handlers.
  left.interactable = false;
  left.onPress = "ButtonStop";
  world.Press({-150, 0});
  world.Run(1);
  EXPECT_TRUE(world.input.pointerClaimed());
  world.Release({-150, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, IsEmpty());
  EXPECT_FLOAT_EQ(Obj("Left").GetComponent<Widget>()->pressScale, 1.0f) << "no pressed look";
}

TEST_F(DispatchTest, ClickSoundsPlayOnTheirTriggerAndTheClickHookRunsOncePerClick) {
  engine::AudioSystem audio;  // never opened: it counts what it is asked to play
  int hooks = 0;
  world.ui.SetClickHook([&] { ++hooks; });
  GameObject& left = Obj("Left");
  // One sound for each trigger, all with a clip. The request count therefore goes 1 after the
  // press and 3 after the release with its click, then 4 and 5 for the second press, which ends
  // without a click.
  for (auto trigger : {engine::SoundTrigger::OnClick, engine::SoundTrigger::OnPress, engine::SoundTrigger::OnRelease}) {
    auto* sound = left.AddComponent<engine::ClickSound>();
    sound->trigger = trigger;
    sound->clip.path = "sounds/click.json";
  }
  // Adds to the hook count but not to the requested sounds, which is why one click gives two hooks
  // and only one OnClick sound.
  left.AddComponent<engine::ClickSound>()->trigger = engine::SoundTrigger::OnClick;  // no clip: the hook only

  world.Press({-150, 0});
  world.Run(1);
  EXPECT_EQ(audio.counts().requested, 1) << "the OnPress sound";
  EXPECT_EQ(hooks, 0);
  world.Release({-150, 0});
  world.Run(1);
  EXPECT_EQ(audio.counts().requested, 3) << "the OnRelease and OnClick sounds";
  EXPECT_EQ(hooks, 2) << "once for each OnClick sound";

  world.Press({-150, 0});
  world.Run(1);
  // 300 units away from the press, so it is a release without a click: the OnRelease sound plays,
  // but the OnClick sound and the hook do not.
  world.Release({-150, 300});
  world.Run(1);
  EXPECT_EQ(audio.counts().requested, 5) << "press and release sound without a click";
  EXPECT_EQ(hooks, 2);
}

TEST_F(DispatchTest, AWidgetWithOnlyAPressReceiverTakesPresses) {
  Widget& pad = world.Add("Pad", nullptr, {100, 100}, {0, 300});
  pad.gameObject().AddComponent<PressProbe>();
  // There is no Button here. The probe and the area sit on the same object and both are told of
  // the press and the release.
  auto* area = pad.gameObject().AddComponent<engine::PressArea>();
  world.Press({0, 300});
  world.Run(1);
  EXPECT_TRUE(area->isPressing);
  EXPECT_TRUE(world.input.pointerClaimed());
  world.Release({0, 300});
  world.Run(1);
  EXPECT_FALSE(area->isPressing);
  EXPECT_THAT(world.journal, ElementsAre("Pad down", "Pad up"));
}

TEST_F(DispatchTest, AHeldButtonStillTakesItsReleaseAlthoughItLooksSmaller) {
  world.Press({-245, 0});  // 5 units inside Left's edge
  world.RunSeconds(0.2);
  // The threshold matters: at 0.95 the drawn half-width is 95, which puts the left edge exactly at
  // -245. Any smaller and the pointer is outside the drawn button, so the click below proves that
  // hits use the unshrunk size.
  ASSERT_LT(Obj("Left").GetComponent<Widget>()->pressScale, 0.95f);
  world.Release({-245, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Left down", "Left up", "Left go"));
}

// What `tap HANDLER N` in a script presses: the N-th active button with that click, in tree order.
TEST(LocateHandlerTest, FindsTheNthActiveButtonInTreeOrderAsFractionsOfTheScreen) {
  UiWorld world({540, 960});
  // The panel is as large as the canvas, 720 by 1280 units. First therefore sits at 0.5 - 180/720
  // = 0.25 across and 0.5 + 320/1280 = 0.75 up.
  Widget& panel = world.Add("Panel", nullptr, {720, 1280});
  engine::Button& first = world.AddButton("First", &panel.gameObject(), {100, 100}, {-180, 320});
  first.gameObject().GetComponent<Widget>()->depth = 9;  // drawn last, still first in tree order
  world.AddButton("Hidden", nullptr, {100, 100}, {0, 0}).gameObject().SetActive(false);
  world.AddButton("Other", nullptr, {100, 100}, {0, 0}, "ButtonStop");
  engine::Button& second = world.AddButton("Second", nullptr, {100, 100}, {0, 0});
  // With the pivot in its corner, the button extends 100 units right and up from the canvas
  // centre, so its own centre is 50 units off in both directions.
  second.gameObject().GetComponent<Widget>()->pivot = {0, 0};  // its centre is not its pivot

  const auto at0 = world.ui.LocateHandler("ButtonGo", 0);
  ASSERT_TRUE(at0.has_value());
  EXPECT_NEAR(at0->x, 0.25f, 1e-5f);
  EXPECT_NEAR(at0->y, 0.75f, 1e-5f);
  // Index 1 is Second: Hidden is inactive and Other has a different click handler, so neither is
  // counted.
  const auto at1 = world.ui.LocateHandler("ButtonGo", 1);
  ASSERT_TRUE(at1.has_value());
  EXPECT_NEAR(at1->x, 0.5f + 50.0f / 720, 1e-5f);
  EXPECT_NEAR(at1->y, 0.5f + 50.0f / 1280, 1e-5f);
  EXPECT_FALSE(world.ui.LocateHandler("ButtonGo", 2).has_value());
  EXPECT_FALSE(world.ui.LocateHandler("ButtonNone", 0).has_value());

  // Turns the screen fraction back into canvas units from the centre, as Tap expects them. Across:
  // 50/720 of 540 pixels is 37.5, and at 0.75 pixels a unit that is 50 units.
  const glm::vec2 fromCentre = (*at1 - 0.5f) * world.screen() / world.ui.canvasScale();
  world.Tap(fromCentre);
  EXPECT_THAT(world.journal, testing::IsEmpty()) << "nothing above the canvas has the method";
  // Gives the handler name something to bind to further up the tree. The button was located before
  // this, so LocateHandler goes by the name set on the button, not by whether it resolves.
  world.canvasObject->AddComponent<Host>();
  world.Tap(fromCentre);
  EXPECT_THAT(world.journal, ElementsAre("Canvas go")) << "the located point presses that button";
}

}  // namespace
}  // namespace ui_test
