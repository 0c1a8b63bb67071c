// Buttons: which method a handler name binds to, when each handler is called, and the pressed
// look that runs in real time on the widget, never on the transform.
#include "ui_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ui_test {
namespace {

using engine::GameObject;
using engine::Widget;
using testing::ElementsAre;

// Canvas (Host) / Panel (Host) / Row / Play (the button); Other (Host) beside Panel.
class ButtonTest : public testing::Test {
 protected:
  ButtonTest() {
    world.canvasObject->AddComponent<Host>();
    panel = &world.Add("Panel", nullptr, {600, 600}).gameObject();
    panel->AddComponent<Host>();
    row = &world.Add("Row", panel, {600, 200}).gameObject();
    other = &world.Add("Other", nullptr, {10, 10}, {300, 500}).gameObject();
    other->AddComponent<Host>();
    button = &world.AddButton("Play", row, {200, 100});
  }

  UiWorld world;
  GameObject* panel = nullptr;
  GameObject* row = nullptr;
  GameObject* other = nullptr;
  engine::Button* button = nullptr;
};

TEST_F(ButtonTest, AHandlerBindsToTheNearestObjectUpTheTreeThatHasTheMethod) {
  world.Tap({0, 0});
  EXPECT_THAT(world.journal, ElementsAre("Panel go"));

  world.journal.clear();
  row->AddComponent<Host>();
  world.Tap({0, 0});
  EXPECT_THAT(world.journal, ElementsAre("Row go"));
}

TEST_F(ButtonTest, AnExplicitTargetIsTheOnlyObjectAsked) {
  button->target = other;
  world.Tap({0, 0});
  EXPECT_THAT(world.journal, ElementsAre("Other go"));

  world.journal.clear();
  button->target = row;  // has no Host: nothing is called, not even up the tree
  world.Tap({0, 0});
  EXPECT_THAT(world.journal, testing::IsEmpty());
  EXPECT_FALSE(button->Resolve("ButtonGo"));

  world.journal.clear();
  button->target = other;
  engine::Destroy(other);
  world.Run(1);
  world.Tap({0, 0});
  EXPECT_THAT(world.journal, testing::IsEmpty()) << "a target that is gone binds nothing";
}

TEST_F(ButtonTest, ResolveNamesTheComponentAndMethod) {
  const engine::Button::Bound bound = button->Resolve("ButtonStop");
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound.component, panel->GetComponent<Host>());
  EXPECT_FALSE(button->Resolve("NoSuchMethod"));
  EXPECT_FALSE(button->Resolve(""));
}

TEST_F(ButtonTest, PressReleaseAndClickHandlersEachRunAtTheirMoment) {
  button->onPress = "ButtonStop";
  button->onRelease = "Finished";
  world.Press({0, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Panel stop"));
  world.Release({0, 0});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Panel stop", "Panel finished", "Panel go"));

  world.journal.clear();
  world.Press({0, 0});
  world.Run(1);
  world.Release({0, 400});
  world.Run(1);
  EXPECT_THAT(world.journal, ElementsAre("Panel stop", "Panel finished")) << "released elsewhere: no click";
}

// The look, sampled every frame of a press held `held` seconds and the release after it.
struct LookTrace {
  std::vector<float> scales, darkens;
};

LookTrace Trace(UiWorld& world, const Widget& w, double held, double after) {
  LookTrace t;
  auto sample = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
      world.Run(1);
      t.scales.push_back(w.pressScale);
      t.darkens.push_back(w.pressDarken);
    }
  };
  world.Press({0, 0});
  sample(held);
  world.Release({0, 0});
  sample(after);
  return t;
}

TEST_F(ButtonTest, ThePressedLookShrinksAndDarkensIn80MsAndSpringsBackIn120Ms) {
  const Widget& w = *button->gameObject().GetComponent<Widget>();
  const LookTrace t = Trace(world, w, 0.2, 0.3);
  const size_t held = 12;  // 0.2 s of frames

  EXPECT_GT(t.scales[0], 0.95f) << "it takes some frames";
  // 80 ms is within five frames of 1/60 s; the frame of the press already takes the first step.
  EXPECT_GT(t.scales[3], 0.9401f) << "not yet after four frames (67 ms)";
  EXPECT_NEAR(t.scales[4], 0.94f, 1e-5f);
  EXPECT_NEAR(t.darkens[4], 0.12f, 1e-5f);
  EXPECT_NEAR(t.scales[held - 1], 0.94f, 1e-5f) << "held: it stays pressed";
  EXPECT_TRUE(std::is_sorted(t.scales.begin(), t.scales.begin() + held, std::greater<float>()));

  const auto after = t.scales.begin() + held;
  EXPECT_GT(*std::max_element(after, t.scales.end()), 1.0f) << "ease-out-back: it overshoots past rest";
  EXPECT_FLOAT_EQ(t.scales[held + 7], 1.0f) << "at rest 120 ms after the release";
  EXPECT_FLOAT_EQ(t.darkens[held + 7], 0.0f);
  EXPECT_GE(*std::min_element(t.darkens.begin(), t.darkens.end()), 0.0f) << "the spring never brightens";
  EXPECT_EQ(button->transform().localScale(), glm::vec3(1)) << "the transform is left to tweens";
}

TEST_F(ButtonTest, ThePressedLookRunsInRealTimeAndFollowsTheButtonsValues) {
  engine::Engine::time().timeScale = 0;  // paused: game time stands still
  button->pressScale = 0.8f;
  button->pressDarken = 0.5f;
  const Widget& w = *button->gameObject().GetComponent<Widget>();
  world.Press({0, 0});
  world.RunSeconds(0.1);
  EXPECT_FLOAT_EQ(w.pressScale, 0.8f);
  EXPECT_FLOAT_EQ(w.pressDarken, 0.5f);
  const engine::Placement& p = world.PlacementOf(button->gameObject());
  EXPECT_FLOAT_EQ(p.tint.r, 0.5f) << "drawn darker";
  EXPECT_NEAR(ScreenPoint(p, {1, 0.5f}).x - world.At({0, 0}).x, 80.0f, 1e-3f) << "and smaller";

  button->gameObject().SetActive(false);
  EXPECT_FLOAT_EQ(w.pressScale, 1.0f) << "an inactive button is at rest at once";
  EXPECT_FLOAT_EQ(w.pressDarken, 0.0f);
}

}  // namespace
}  // namespace ui_test
