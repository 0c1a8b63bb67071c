// The layout runs every frame: once warmed up it must not allocate. Every operator new of this
// test program is counted.
#include "counted_new.h"
#include "ui_world.h"

#include <gtest/gtest.h>

namespace ui_test {
namespace {

TEST(AllocationTest, ALaidOutScreenIsLaidOutAgainWithoutAllocating) {
  UiWorld world;
  for (int panel = 0; panel < 4; ++panel) {
    engine::Widget& p = world.Add("Panel" + std::to_string(panel), nullptr, {600, 800});
    p.depth = 3 - panel;
    p.clipChildren = panel % 2 == 0;
    for (int item = 0; item < 12; ++item) {
      engine::Button& b = world.AddButton("Item", &p.gameObject(), {100, 100}, {item * 10.0f, 0});
      b.gameObject().GetComponent<engine::Widget>()->depth = item % 3;
      world.Add<engine::Label>("Caption", &b.gameObject(), {80, 40});
    }
  }
  world.ui.Layout();
  world.ui.Layout();

  const long before = CountedAllocations();
  ASSERT_GT(before, 0) << "the counter sees this program's allocations";
  for (int i = 0; i < 10; ++i) world.ui.Layout();
  EXPECT_EQ(CountedAllocations() - before, 0);
  EXPECT_EQ(world.ui.lastLayout().size(), 1u + 4 * (1 + 12 * 2));
}

}  // namespace
}  // namespace ui_test
