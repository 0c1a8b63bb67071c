// The refusal shake: it swings the drawn widget and its children sideways and tints them for a
// moment, while presses still land on the widget where it rests, and then it puts everything back
// and stops.
#include "ui_world.h"

#include "engine/ui/shake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ui_test {
namespace {

TEST(ShakeTest, ItSwingsAndTintsOnlyTheDrawnWidgetThenRestsAndStops) {
  UiWorld world;
  world.canvasObject->AddComponent<Host>();
  engine::Button& tile = world.AddButton("Tile", nullptr, {140, 140});
  engine::GameObject& lock = world.Add("Lock", &tile.gameObject(), {40, 40}).gameObject();
  auto* shake = tile.gameObject().AddComponent<engine::Shake>();
  shake->flash = {1.0f, 0.3f, 0.35f, 0.5f};
  const glm::vec2 rest = ScreenPoint(world.PlacementOf(tile.gameObject()), {0.5f, 0.5f});
  const float reach = shake->reach * world.ui.canvasScale();

  shake->Play();
  float left = 0.0f, right = 0.0f;
  bool tinted = false, childAlong = true;
  for (int frame = 0; frame * kFrame < shake->duration; ++frame) {
    const float dx = ScreenPoint(world.PlacementOf(tile.gameObject()), {0.5f, 0.5f}).x - rest.x;
    const float childDx = ScreenPoint(world.PlacementOf(lock), {0.5f, 0.5f}).x - rest.x;
    left = std::min(left, dx);
    right = std::max(right, dx);
    childAlong = childAlong && std::abs(childDx - dx) < 1e-3f;
    const engine::Color tint = world.PlacementOf(lock).tint;
    tinted = tinted || tint.g < tint.r - 0.1f;
    world.Run(1);
  }
  EXPECT_LT(left, -reach * 0.3f);
  EXPECT_GT(right, reach * 0.3f);
  EXPECT_LE(std::max(-left, right), reach + 1e-3f);
  EXPECT_TRUE(childAlong) << "the children stay where the widget is drawn";
  EXPECT_TRUE(tinted) << "no tint toward the flash";

  shake->Play();
  world.Run(2);
  world.Tap({0, 0});  // the rest centre, while it swings
  EXPECT_THAT(world.journal, testing::ElementsAre("Canvas go"));

  world.RunSeconds(0.4);
  EXPECT_FALSE(shake->enabled()) << "a finished shake still runs";
  EXPECT_EQ(ScreenPoint(world.PlacementOf(tile.gameObject()), {0.5f, 0.5f}), rest);
  EXPECT_EQ(world.PlacementOf(lock).tint, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(tile.transform().localPosition(), glm::vec3(0.0f)) << "the transform was moved";
}

}  // namespace
}  // namespace ui_test
