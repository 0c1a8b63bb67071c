// Layout: where widgets land on screens of different shapes, what the tree carries down (pose,
// scale, rotation, tint, clip) and the order widgets are drawn in.
#include "ui_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace ui_test {
namespace {

using engine::GameObject;
using engine::Widget;
using testing::ElementsAre;

// An absolute tolerance, wide enough for float rounding in the transforms.
constexpr float kTol = 1e-3f;

// A failure is reported at these lines and not at the caller's, so `what` is what tells the calls
// apart.
void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

struct Shape {
  const char* name;
  glm::ivec2 screen;
  // The smaller ratio wins, so the whole design area fits: 1280 x 720 gives min(1.78, 0.5625) =
  // 0.5625.
  float scale;  // min(w / 720, h / 1280)
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class ScreenShapeTest : public testing::TestWithParam<Shape> {};

TEST_P(ScreenShapeTest, CanvasScalesToFitAndAnchorsReachTheRealEdges) {
  const Shape& shape = GetParam();
  UiWorld world(shape.screen);
  const glm::vec2 screen(shape.screen);
  EXPECT_NEAR(world.ui.canvasScale(), shape.scale, 1e-6f);

  // With both anchors and the pivot at one point, the widget's own corner sits on that corner of
  // the canvas, and its size is taken as it is, not added to a stretch.
  auto corner = [&](const char* name, glm::vec2 anchor) -> Widget& {
    Widget& w = world.Add(name, nullptr, {100, 60});
    w.anchorMin = w.anchorMax = w.pivot = anchor;
    return w;
  };
  Widget& bottomLeft = corner("BottomLeft", {0, 0});
  Widget& topRight = corner("TopRight", {1, 1});
  Widget& topLeft = corner("TopLeft", {0, 1});
  Widget& design = world.Add("Design", nullptr, {720, 1280});
  Widget& fill = world.Add("Fill", nullptr, {0, 0});
  fill.anchorMin = {0, 0};
  fill.anchorMax = {1, 1};
  // Between separate anchors the size is added to the span they cover. -40 makes the widget 40
  // units smaller, 20 on each side.
  Widget& inset = world.Add("Inset", nullptr, {-40, -40});
  inset.anchorMin = {0, 0};
  inset.anchorMax = {1, 1};
  // Mixed case: stretched across x with nothing added, but a fixed 80 units high in y, where both
  // anchors are 0. The pivot at the bottom makes it grow upwards from the edge.
  Widget& bar = world.Add("BottomBar", nullptr, {0, 80});
  bar.anchorMin = {0, 0};
  bar.anchorMax = {1, 0};
  bar.pivot = {0.5f, 0};

  const float s = shape.scale;
  const auto& canvas = world.PlacementOf(*world.canvasObject);
  ExpectNear(ScreenPoint(canvas, {0, 0}), {0, 0}, "the canvas covers the screen");
  ExpectNear(ScreenPoint(canvas, {1, 1}), screen, "the canvas covers the screen");

  ExpectNear(ScreenPoint(world.PlacementOf(bottomLeft.gameObject()), {0, 0}), {0, 0}, "bottom left corner");
  ExpectNear(ScreenPoint(world.PlacementOf(bottomLeft.gameObject()), {1, 1}), glm::vec2(100, 60) * s,
             "its size scales");
  ExpectNear(ScreenPoint(world.PlacementOf(topRight.gameObject()), {1, 1}), screen, "top right corner");
  ExpectNear(ScreenPoint(world.PlacementOf(topLeft.gameObject()), {0, 1}), {0, screen.y}, "top left corner");

  // The design area at the canvas scale; what is left of the screen is split evenly. On the tablet
  // it is 1152 x 2048, leaving 192 pixels at the left and right.
  const glm::vec2 letterbox = glm::vec2(720, 1280) * s;
  ExpectNear(ScreenPoint(world.PlacementOf(design.gameObject()), {0, 0}), (screen - letterbox) * 0.5f,
             "design area centred");
  ExpectNear(ScreenPoint(world.PlacementOf(design.gameObject()), {1, 1}), (screen + letterbox) * 0.5f,
             "design area centred");

  ExpectNear(ScreenPoint(world.PlacementOf(fill.gameObject()), {0, 0}), {0, 0}, "stretch fills");
  ExpectNear(ScreenPoint(world.PlacementOf(fill.gameObject()), {1, 1}), screen, "stretch fills");
  // The inset is in canvas units, so it scales too: 30 pixels on the tall screen, where the scale
  // is 1.5.
  ExpectNear(ScreenPoint(world.PlacementOf(inset.gameObject()), {0, 0}), glm::vec2(20 * s), "a negative size insets");
  ExpectNear(ScreenPoint(world.PlacementOf(inset.gameObject()), {1, 1}), screen - 20 * s, "a negative size insets");
  ExpectNear(ScreenPoint(world.PlacementOf(bar.gameObject()), {0, 0}), {0, 0}, "stretched across the bottom");
  ExpectNear(ScreenPoint(world.PlacementOf(bar.gameObject()), {1, 1}), {screen.x, 80 * s},
             "stretched across the bottom");
}

// The shapes cover both limits: width decides on the tall screen (1.5 against 1.875), height on
// the tablet (1.6 against 2.13) and in landscape. The first two keep the design's proportions.
INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapeTest,
                         testing::Values(Shape{"Design", {720, 1280}, 1.0f}, Shape{"Desktop", {540, 960}, 0.75f},
                                         Shape{"Tall", {1080, 2400}, 1.5f}, Shape{"Tablet", {1536, 2048}, 1.6f},
                                         Shape{"Landscape", {1280, 720}, 0.5625f}),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

TEST(LayoutTest, ScreenSizeComesFromTheAppElseFromInput) {
  UiWorld world({540, 960});
  EXPECT_EQ(world.ui.screenSize(), glm::vec2(540, 960));
  // An explicit size takes over from the one the world was built with, and the scale follows:
  // min(1080 / 720, 1920 / 1280) = 1.5.
  world.ui.SetScreenSize(1080, 1920);
  EXPECT_EQ(world.ui.screenSize(), glm::vec2(1080, 1920));
  EXPECT_FLOAT_EQ(world.ui.canvasScale(), 1.5f);
}

TEST(LayoutTest, PivotIsThePointThePositionPlaces) {
  UiWorld world({540, 960});
  Widget& w = world.Add("W", nullptr, {200, 100}, {10, 20});
  // (0, 1) is the top left, as y points up. The 200 x 100 rectangle then runs from (0, -100) to
  // (200, 0) around its pivot, and its bottom right lands at (10 + 200, 20 - 100).
  w.pivot = {0, 1};
  const auto& p = world.PlacementOf(w.gameObject());
  ExpectNear(ScreenPoint(p, {0, 1}), world.At({10, 20}), "the top left corner sits at the position");
  ExpectNear(ScreenPoint(p, {1, 0}), world.At({210, -80}), "and the rest hangs from it");
  ExpectNear(p.min, {0, -100}, "own rectangle, origin at the pivot");
  ExpectNear(p.max, {200, 0}, "own rectangle, origin at the pivot");
}

TEST(LayoutTest, PoseScaleRotationAndPressScaleCarryDownToChildren) {
  UiWorld world;
  Widget& parent = world.Add("Parent", nullptr, {100, 100}, {100, 0});
  // A quarter turn anticlockwise takes +x to +y. The child's offset (50, 0) is doubled to (100,
  // 0), turned to (0, 100) and added to the parent's (100, 0), giving (100, 100).
  parent.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  parent.transform().SetLocalScale({2, 2, 1});
  Widget& child = world.Add("Child", &parent.gameObject(), {10, 10}, {50, 0});
  // A plain object is a group over its parent's rectangle, moved by its transform.
  GameObject* group = world.scene().CreateObject("Group", &parent.transform());
  group->transform().SetLocalPosition({0, 30, 0});
  Widget& grouped = world.Add("Grouped", group, {10, 10});

  ExpectNear(ScreenPoint(world.PlacementOf(child.gameObject()), {0.5f, 0.5f}), world.At({100, 100}),
             "turned a quarter about the parent's pivot and doubled");
  ExpectNear(ScreenPoint(world.PlacementOf(child.gameObject()), {1, 0.5f}) - world.At({100, 100}), {0, 10},
             "the child's own width is doubled and turned too");
  // The group's offset (0, 30) is doubled and turned into (-60, 0), so the widget in it lands at x
  // = 100 - 60 = 40.
  ExpectNear(ScreenPoint(world.PlacementOf(grouped.gameObject()), {0.5f, 0.5f}), world.At({40, 0}), "through a group");

  // The press scale multiplies the transform's own: 2 * 0.5 = 1, so the child's offset is now (0,
  // 50) and not (0, 100).
  parent.pressScale = 0.5f;
  ExpectNear(ScreenPoint(world.PlacementOf(child.gameObject()), {0.5f, 0.5f}), world.At({100, 50}),
             "the pressed look scales the children about the parent's pivot");
  // The press is applied during layout alone, so the object's own scale is still there when the
  // press ends.
  EXPECT_EQ(parent.transform().localScale(), glm::vec3(2, 2, 1)) << "never through the transform";
}

TEST(LayoutTest, SiblingsDrawByDepthThenTreeOrderAndChildrenAfterTheirParent) {
  UiWorld world;
  Widget& a = world.Add("A");
  a.depth = 2;
  world.Add("A1", &a.gameObject());
  world.Add("B").depth = 0;
  Widget& c = world.Add("C");
  c.depth = -1;
  // Depth is compared between siblings only: C1 has the highest depth of all but is still drawn
  // before B, because its parent C comes first.
  world.Add("C1", &c.gameObject()).depth = 5;
  world.Add("C2", &c.gameObject()).depth = 1;
  world.Add("D").depth = 0;
  // B and D share depth 0 and keep the order in which they were added.
  EXPECT_THAT(world.DrawOrder(), ElementsAre("Canvas", "C", "C2", "C1", "B", "D", "A", "A1"));
}

TEST(LayoutTest, CanvasesAreLaidOutInSceneOrderAndOnlyActiveObjectsArePlaced) {
  UiWorld world;
  world.Add("First");
  GameObject* holder = world.scene().CreateObject("Holder");
  GameObject* second = world.scene().CreateObject("Second", &holder->transform());
  // The second canvas hangs under a plain object, which shows that canvases are found below the
  // scene's roots too.
  second->AddComponent<engine::UiCanvas>();
  world.Add("OnSecond", second);
  Widget& hidden = world.Add("Hidden");
  world.Add("UnderHidden", &hidden.gameObject());
  // An inactive object takes its whole subtree out of the layout, unlike the disabled widget
  // below, whose child stays.
  hidden.gameObject().SetActive(false);
  // A disabled widget is not drawn, but what it holds is.
  Widget& off = world.Add("Off", nullptr, {0, 0});
  world.Add("UnderOff", &off.gameObject());
  off.SetEnabled(false);

  EXPECT_THAT(world.DrawOrder(), ElementsAre("Canvas", "First", "UnderOff", "Second", "OnSecond"));
  // Switching off an ancestor of a canvas removes that canvas and all it holds.
  holder->SetActive(false);
  EXPECT_THAT(world.DrawOrder(), ElementsAre("Canvas", "First", "UnderOff"));
}

TEST(LayoutTest, WidgetsWithoutSizeArePlacedAndHoldTheirChildren) {
  UiWorld world;
  Widget& empty = world.Add("Empty", nullptr, {0, 0}, {100, 0});
  // The parent has no area but still passes its position on: (100, 0) + (0, 50) = (100, 50).
  Widget& child = world.Add("Child", &empty.gameObject(), {20, 20}, {0, 50});
  Widget& shrunk = world.Add("Shrunk", nullptr, {-10, 10});
  EXPECT_THAT(world.DrawOrder(), ElementsAre("Canvas", "Empty", "Child", "Shrunk"));
  ExpectNear(ScreenPoint(world.PlacementOf(child.gameObject()), {0.5f, 0.5f}), world.At({100, 50}),
             "child of an empty");
  const auto& p = world.PlacementOf(shrunk.gameObject());
  // The width of -10 is not clamped to zero, so code that uses a placement can meet a maximum
  // below its minimum.
  EXPECT_LT(p.max.x - p.min.x, 0.0f) << "a negative size stays as it is computed";
}

TEST(LayoutTest, ColourAndAlphaMultiplyDownAndThePressDarkensTheSubtree) {
  UiWorld world;
  world.canvas->alpha = 0.5f;
  Widget& parent = world.Add("Parent");
  parent.color = {1, 0.5f, 0.5f, 1};
  Widget& child = world.Add("Child", &parent.gameObject());
  child.color = {0.5f, 1, 1, 0.5f};
  child.alpha = 0.5f;

  // Asks for the placement again at each call, so a change made between two calls is seen, and
  // returns the colour by value.
  auto tint = [&](Widget& w) { return world.PlacementOf(w.gameObject()).tint; };
  EXPECT_EQ(tint(parent), (engine::Color{1, 0.5f, 0.5f, 0.5f}));
  // Alpha is the product of the canvas's 0.5, the child colour's 0.5 and the child's own 0.5:
  // 0.125. The values are powers of two, so exact comparison works.
  EXPECT_EQ(tint(child), (engine::Color{0.5f, 0.5f, 0.5f, 0.125f}));

  // Darkening by 0.2 multiplies red, green and blue by 0.8. The parent's green goes from 0.5 to
  // 0.4, and the child's red does the same through its parent.
  parent.pressDarken = 0.2f;
  const engine::Color darkParent = tint(parent);
  EXPECT_NEAR(darkParent.r, 0.8f, 1e-6f);
  EXPECT_NEAR(darkParent.g, 0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(darkParent.a, 0.5f) << "darkening leaves alpha";
  EXPECT_NEAR(tint(child).r, 0.4f, 1e-6f);
}

TEST(LayoutTest, ClipIsTheIntersectionOfEveryClippingAncestorOnScreen) {
  UiWorld world;
  Widget& outer = world.Add("Outer", nullptr, {400, 200});
  outer.clipChildren = true;
  // Centred on the outer rectangle's right edge, so half of its turned box sticks out and the
  // intersection has something to cut.
  Widget& inner = world.Add("Inner", &outer.gameObject(), {100, 400}, {200, 0});
  inner.clipChildren = true;
  // A quarter turn: its bounding box on screen is 400 wide and 100 high.
  inner.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  Widget& leaf = world.Add("Leaf", &inner.gameObject());

  const glm::vec2 lo = world.At({-200, -100}), hi = world.At({200, 100});
  // A default placement carries the unclipped value, which is what a widget with no clipping
  // ancestor keeps.
  EXPECT_EQ(world.PlacementOf(outer.gameObject()).clip, engine::Placement{}.clip)
      << "a clipper is not clipped by itself";
  // x and y hold the low corner, z and w the high one, both in screen coordinates.
  const glm::vec4 innerClip = world.PlacementOf(inner.gameObject()).clip;
  ExpectNear({innerClip.x, innerClip.y}, lo, "the parent's rectangle");
  ExpectNear({innerClip.z, innerClip.w}, hi, "the parent's rectangle");
  // The turned inner box covers x 0 to 400 and y -50 to 50. Cut by the outer one, which ends at x
  // = 200, it leaves 0 to 200 by -50 to 50.
  const glm::vec4 leafClip = world.PlacementOf(leaf.gameObject()).clip;
  ExpectNear({leafClip.x, leafClip.y}, world.At({0, -50}), "both, intersected");
  ExpectNear({leafClip.z, leafClip.w}, world.At({200, 50}), "both, intersected");
}

TEST(LayoutTest, MeshesSpinInRealTime) {
  UiWorld world;
  auto& mesh = world.Add<engine::UiMesh>("Ball");
  mesh.spinSpeed = 90;
  auto& hidden = world.Add<engine::UiMesh>("Hidden");
  hidden.spinSpeed = 90;
  hidden.gameObject().SetActive(false);
  // With game time stopped, a spin driven by scaled time would stay at 0.
  engine::Engine::time().timeScale = 0;
  // 30 steps of 1/30 s make one second, so 90 degrees at this speed. The inactive mesh must not
  // move at all.
  world.Run(30, 1.0 / 30);
  EXPECT_NEAR(mesh.spinAngle, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(hidden.spinAngle, 0.0f);
  world.Run(150, 1.0 / 30);
  // Six seconds in total give 540 degrees, kept as 180. The tolerance is wider because rounding
  // adds up over 180 steps.
  EXPECT_NEAR(mesh.spinAngle, 90.0f * 6 - 360.0f, 1e-2f) << "kept within a turn";
}

}  // namespace
}  // namespace ui_test
