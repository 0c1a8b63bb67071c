// Named sprite looks: the content file's looks replace the sprite's own, a missing name is logged
// once and draws nothing, and a broken file names the look and the field.
#include "paint_fixture.h"

#include "engine/data/data_error.h"
#include "engine/ui/sprite_sheet.h"

#include <nlohmann/json.hpp>

namespace {

using engine::Sprite;
using engine::SpriteSheet;
using engine::UiQuadKind;
using paint_test::PaintFixture;

using PaintSpriteSheet = PaintFixture;

TEST_F(PaintSpriteSheet, SelectedBallBadgeIsAGreenCircleWithAWhiteCheck) {
  Sprite& s = Add<Sprite>("Select", {400, 500}, {52, 52});
  // The widget gets a loud look of its own, a red rectangle, so that any part of it leaking
  // through would break the colour or the corner checks below. Only its place and its 52 x 52 size
  // should count.
  s.fill = {1, 0, 0, 1};  // the sprite's own look is not drawn
  s.shape = engine::SpriteShape::Rect;
  s.spriteName = "select_01";
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 3u) << "shadow, badge, check";
  const paint_test::QuadView& badge = quads[1];
  EXPECT_EQ(badge.kind, UiQuadKind::Shape);
  EXPECT_NEAR(badge.top.r, 0x3C / 255.0f, 0.01f);
  EXPECT_NEAR(badge.top.g, 0xCB / 255.0f, 0.01f);
  EXPECT_NEAR(badge.top.b, 0x6A / 255.0f, 0.01f);
  // The look gives the shape and the widget gives the size, so the corner is half of 52.
  EXPECT_FLOAT_EQ(badge.shape.z, 26.0f) << "a circle";
  EXPECT_EQ(quads[2].kind, UiQuadKind::Glyph);
  EXPECT_EQ(quads[2].top, glm::vec4(1.0f));
  EXPECT_EQ(paint_test::LogLinesWith("error"), 0);

  // Only the name changes on the same widget, so the look must be found anew for each Build. This
  // look exists in the content file, as the next test shows; it simply has nothing to draw.
  s.spriteName = "select_02";
  EXPECT_TRUE(BuildQuads().empty()) << "the ball not in use shows nothing";
}

TEST_F(PaintSpriteSheet, EveryLookOfTheContentFileReads) {
  // Load is not called here, yet the looks are found: a new sheet comes by the content file's
  // looks on its own.
  SpriteSheet sheet;
  for (const char* name : {"select_01", "select_02", "coin", "panel", "pill_primary", "star_full"})
    EXPECT_NE(sheet.Find(name), nullptr) << name;
  const Sprite* coin = sheet.Find("coin");
  // This stops the test on a missing look, since the lines below read through the pointer.
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->shape, engine::SpriteShape::Circle);
  EXPECT_NEAR(coin->fillBottom.g, 0xC9 / 255.0f, 0.01f);
  EXPECT_NEAR(coin->borderColor.g, 0x9A / 255.0f, 0.01f);
  EXPECT_EQ(paint_test::LogLinesWith("error"), 0);
}

TEST_F(PaintSpriteSheet, AMissingLookIsLoggedOnceAndDrawsNothing) {
  Add<Sprite>("A", {100, 100}, {50, 50}).spriteName = "select_03";
  Add<Sprite>("B", {200, 100}, {50, 50}).spriteName = "select_03";
  EXPECT_TRUE(BuildQuads().empty());
  // Two sprites over two frames meet the missing name four times. A single line in the log shows
  // that it is remembered by name, not by sprite or by frame. The fixture cleared the log
  // beforehand, so the count starts from zero.
  BuildQuads();
  EXPECT_EQ(paint_test::LogLinesWith("no sprite look named 'select_03'"), 1);
}

TEST_F(PaintSpriteSheet, LooksLeaveOutFieldsAtSpritesDefaults) {
  SpriteSheet sheet;
  sheet.Load(nlohmann::json::parse(R"({"dot": {"shape": "Circle"}})"), "test.json");
  const Sprite* dot = sheet.Find("dot");
  ASSERT_NE(dot, nullptr);
  // The comparison is with a fresh Sprite and not with written-out numbers, so the test still
  // holds when a default is changed.
  const Sprite defaults;
  EXPECT_EQ(dot->fill, defaults.fill);
  EXPECT_EQ(dot->radius, defaults.radius);
  EXPECT_EQ(dot->shape, engine::SpriteShape::Circle);
}

TEST_F(PaintSpriteSheet, ABrokenFileNamesTheLookAndTheFieldAndKeepsTheLooksItHad) {
  struct Case {
    // The two last columns say how deep the error was met. A file that is not an object names
    // neither look nor field, a look that is not an object names only the look, and a bad field
    // names both, with the type in front as in "Sprite.fill".
    const char* name;
    const char* json;
    const char* look;
    const char* field;
  };
  const Case cases[] = {
      {"not an object", "[1, 2]", "", ""},
      {"a look that is not an object", R"({"dot": 3})", "dot", ""},
      {"an unknown field", R"({"dot": {"colour": "#FFFFFF"}})", "dot", "Sprite.colour"},
      {"a field of the place, not the look", R"({"dot": {"size": [10, 10]}})", "dot", "Sprite.size"},
      {"a look naming a look", R"({"dot": {"spriteName": "coin"}})", "dot", "Sprite.spriteName"},
      {"a wrong value", R"({"ok": {}, "dot": {"fill": 3}})", "dot", "Sprite.fill"},
      {"an unknown shape", R"({"dot": {"shape": "Star"}})", "dot", "Sprite.shape"},
      // Measures beyond any screen: a slip that would cover it or overflow, never drawn.
      {"a shadow of a billion", R"({"dot": {"shadow": 1e9}})", "dot", "Sprite.shadow"},
      {"a negative border", R"({"dot": {"border": -2}})", "dot", "Sprite.border"},
      {"a corner beyond the screen", R"({"dot": {"radius": 1e30}})", "dot", "Sprite.radius"},
      {"an icon far off", R"({"dot": {"iconOffset": [0, -1e20]}})", "dot", "Sprite.iconOffset"},
  };
  for (const Case& c : cases) {
    SpriteSheet sheet;
    // Each case starts from a sheet of its own holding one good look, which gives the failing Load
    // something it could damage.
    sheet.Load(nlohmann::json::parse(R"({"kept": {}})"), "good.json");
    try {
      sheet.Load(nlohmann::json::parse(c.json), "content/ui/sprites.json");
      // Reached only when Load did not throw. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const engine::DataError& e) {
      EXPECT_EQ(e.file(), "content/ui/sprites.json") << c.name;
      EXPECT_EQ(e.objectPath(), c.look) << c.name;
      EXPECT_EQ(e.field(), c.field) << c.name;
    }
    EXPECT_NE(sheet.Find("kept"), nullptr) << c.name;
    // A failed Load takes nothing from its file. In the "a wrong value" case the valid look "ok"
    // stands beside the broken one, and a size of 1 proves that it was not added either.
    EXPECT_EQ(sheet.size(), 1u) << c.name;
  }
}

// The check is asked of the class itself, so it needs neither a sheet nor the painter's fixture.
TEST(SpriteLookFields, AreSpritesOwnFieldsOnly) {
  for (const char* field : {"shape", "radius", "fill", "fillBottom", "edge", "edgeColor", "border", "borderColor",
                            "shadow", "shadowOffset", "shadowColor", "icon", "iconSize", "iconColor", "iconOffset"}) {
    EXPECT_TRUE(SpriteSheet::IsLookField(field)) << field;
  }
  // These are refused for different reasons: some belong to the widget and its place, the last is
  // no field at all, and spriteName would let one look point to another.
  for (const char* field : {"spriteName", "size", "pivot", "color", "alpha", "depth", "nothing"})
    EXPECT_FALSE(SpriteSheet::IsLookField(field)) << field;
}

}  // namespace
