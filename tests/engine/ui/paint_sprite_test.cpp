// Sprites as quads: the raised pill's layers, the shapes' corners, gradient, tint, border and icon
// (with its outline).
#include "paint_fixture.h"

#include "engine/ui/icons.h"

#include <cmath>

namespace {

using engine::Color;
using engine::Sprite;
using engine::SpriteShape;
using engine::UiQuadKind;
using paint_test::PaintFixture;
using paint_test::QuadView;

// Turns the engine's colour into a vector, so that it can be multiplied by a tint and compared
// channel by channel.
glm::vec4 Vec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

void ExpectNear(glm::vec2 got, glm::vec2 want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}
// The tolerance of 0.02 is about 5 steps of an 8-bit channel. Alpha is compared like the other
// three.
void ExpectColour(glm::vec4 got, glm::vec4 want, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.02f) << what << " [" << i << "]";
}

using PaintSprite = PaintFixture;

TEST_F(PaintSprite, RaisedPillIsShadowLowerEdgeBodyAndIconInThatOrder) {
  // The rectangle spans y 340 to 460, and all the layers below are measured from it.
  Sprite& s = Add<Sprite>("Play", {360, 400}, {440, 120});
  s.shape = SpriteShape::Pill;
  s.fill = {1.0f, 0.478f, 0.102f, 1};
  s.edge = 10;
  s.edgeColor = {0.85f, 0.37f, 0, 1};
  s.shadow = 18;
  s.shadowOffset = {0, -6};
  s.shadowColor = {0, 0, 0, 0.2f};
  s.icon = "play";
  s.iconSize = 56;

  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 4u);
  const QuadView &shadow = quads[0], &edge = quads[1], &body = quads[2], &icon = quads[3];

  EXPECT_EQ(shadow.kind, UiQuadKind::Shape);
  EXPECT_FLOAT_EQ(shadow.params.y, 18.0f) << "the shadow is blurred by its softness";
  ExpectColour(shadow.bottom, Vec(s.shadowColor), "shadow");
  ExpectNear(shadow.centre(), {360, 394}, 0.01f, "the shadow sits under the whole pill, offset");
  // The quad grows on each side by the softness of 18 and a margin of 1, giving 478 x 158. Without
  // that room the blur would be cut off in a straight line.
  ExpectNear(shadow.size(), {440 + 2 * 19, 120 + 2 * 19}, 0.01f, "the shadow's quad reaches over its blur");

  // The body sits on top of the lower edge: both are the pill less the edge, 10 apart.
  ExpectNear(edge.centre(), {360, 395}, 0.01f, "lower edge");
  // Taking the edge of 10 from the height leaves two pills 110 high. The lower one spans 340 to
  // 450, centre 395, and the body 350 to 460, centre 405, so that 10 pixels of the lower one show
  // beneath.
  ExpectNear(body.centre(), {360, 405}, 0.01f, "body");
  ExpectNear(body.size(), {442, 112}, 0.01f, "body with its 1-pixel margin");
  // The radius follows the body's 110 and not the widget's 120, which is why it is 55 and not 60.
  EXPECT_FLOAT_EQ(body.shape.z, 55.0f) << "a pill's corner radius is half its height";
  EXPECT_FLOAT_EQ(body.params.y, 0.0f) << "the body's edge is crisp";
  ExpectColour(edge.top, Vec(s.edgeColor), "lower edge");
  ExpectColour(body.top, Vec(s.fill), "body");

  EXPECT_EQ(icon.kind, UiQuadKind::Glyph);
  ExpectColour(icon.top, {1, 1, 1, 1}, "icon");
  ExpectNear(icon.centre(), body.centre(), 2.0f, "the icon is centred on the body");
}

TEST_F(PaintSprite, EveryShapeIsARoundedBoxWithItsOwnCorner) {
  struct Case {
    const char* name;
    SpriteShape shape;
    float radius;
    glm::vec2 size;
    glm::vec2 half;  // of the shape drawn
    float corner;
  };
  // Half the smaller side is the most a corner can be, so a radius of 500 on a 300 x 100 box
  // becomes 50. Rect ignores the radius it is given. Circle also shrinks the shape itself to a
  // square of the smaller side, so 60 x 200 gives half sizes of 30 x 30.
  const Case cases[] = {
      {"rect", SpriteShape::Rect, 24, {300, 100}, {150, 50}, 0},
      {"rounded", SpriteShape::Rounded, 24, {300, 100}, {150, 50}, 24},
      {"rounded, radius beyond the side", SpriteShape::Rounded, 500, {300, 100}, {150, 50}, 50},
      {"pill", SpriteShape::Pill, 0, {300, 100}, {150, 50}, 50},
      {"circle in a wide rectangle", SpriteShape::Circle, 0, {300, 100}, {50, 50}, 50},
      {"circle in a tall rectangle", SpriteShape::Circle, 0, {60, 200}, {30, 30}, 30},
  };
  for (const Case& c : cases) {
    layout.clear();
    Sprite& s = Add<Sprite>(c.name, {360, 640}, c.size);
    s.shape = c.shape;
    s.radius = c.radius;
    const auto quads = BuildQuads();
    ASSERT_EQ(quads.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(quads[0].shape.x, c.half.x) << c.name;
    EXPECT_FLOAT_EQ(quads[0].shape.y, c.half.y) << c.name;
    EXPECT_FLOAT_EQ(quads[0].shape.z, c.corner) << c.name;
    // The quad is a pixel larger than the shape on every side, so the 300 x 100 boxes need 302 x
    // 102.
    ExpectNear(quads[0].size(), c.half * 2.0f + 2.0f, 0.01f, c.name);
  }
}

TEST_F(PaintSprite, GradientRunsFromFillAtTheTopToFillBottom) {
  Sprite& s = Add<Sprite>("Card", {360, 640}, {200, 200});
  s.fill = {1, 1, 1, 1};
  s.fillBottom = {0.8f, 0.85f, 0.9f, 1};
  auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 1u);
  ExpectColour(quads[0].top, Vec(s.fill), "top");
  ExpectColour(quads[0].bottom, Vec(s.fillBottom), "bottom");

  // The alpha of fillBottom is the switch. At 0 its other channels, still 0.8, 0.85 and 0.9 here,
  // are ignored and the fill is used at both ends.
  s.fillBottom.a = 0;  // no gradient
  quads = BuildQuads();
  ExpectColour(quads[0].bottom, Vec(s.fill), "flat");
}

TEST_F(PaintSprite, TintMultipliesEveryLayer) {
  Sprite& s = Add<Sprite>("Button", {360, 640}, {200, 120});
  s.fill = {1, 0.5f, 0, 1};
  s.edge = 8;
  s.edgeColor = {0.5f, 0.25f, 0, 1};
  s.shadow = 10;
  s.shadowColor = {0, 0, 0, 0.5f};
  s.icon = "star";
  s.iconColor = {1, 1, 1, 1};
  const glm::vec4 tint{0.5f, 0.5f, 0.5f, 0.5f};
  Last().tint = {tint.r, tint.g, tint.b, tint.a};
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 4u);
  // Alpha is multiplied too: the shadow's 0.5 becomes 0.25, and the orange body ends as 0.5, 0.25,
  // 0 at half alpha.
  ExpectColour(quads[0].top, Vec(s.shadowColor) * tint, "shadow");
  ExpectColour(quads[1].top, Vec(s.edgeColor) * tint, "edge");
  ExpectColour(quads[2].top, Vec(s.fill) * tint, "body");
  ExpectColour(quads[3].top, Vec(s.iconColor) * tint, "icon");
}

TEST_F(PaintSprite, BorderOnAClearFillIsARingAndNothingAtAllIsNoQuad) {
  Sprite& s = Add<Sprite>("Mark", {360, 640}, {158, 158});
  s.radius = 36;
  s.fill = {0, 0, 0, 0};
  s.border = 6;
  s.borderColor = {1, 0.478f, 0.102f, 1};
  auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 1u);
  // In a shape quad the border's width travels in shape.w and its colour in color2, so the ring
  // needs no second quad. A clear fill alone is therefore no reason to leave the quad out.
  EXPECT_FLOAT_EQ(quads[0].shape.w, 6.0f);
  ExpectColour(quads[0].color2, Vec(s.borderColor), "border");

  s.border = 0;
  EXPECT_TRUE(BuildQuads().empty()) << "a clear shape with no border draws nothing";
}

TEST_F(PaintSprite, IconAloneIsCentredAtItsSizeAndOffset) {
  Sprite& s = Add<Sprite>("Lock", {300, 500}, {100, 80});
  s.shape = SpriteShape::None;
  s.icon = "lock";
  auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 1u) << "shape None draws the icon only";
  EXPECT_EQ(quads[0].kind, UiQuadKind::Glyph);
  ExpectNear(quads[0].centre(), {300, 500}, 1.0f, "centred on the glyph's outline");
  // Without a size the icon's em is 55 % of the smaller side; its cell is the glyph's box plus
  // the field's padding on each side.
  engine::FontAtlas& fonts = painter.fonts();
  // The result is read without a check, so the test relies on "lock" being a known icon.
  const char32_t lock = *engine::IconCodepoint("lock");
  const glm::vec4 box = fonts.Bounds(engine::FontFace::Icons, lock);
  // 55 % of the smaller side, 80, is an em of 44. The glyph's box is in ems, so its height is
  // multiplied by 44 before the padding is added on both sides.
  const engine::AtlasGlyph g = fonts.Glyph(engine::FontFace::Icons, lock, 44);
  EXPECT_NEAR(quads[0].size().y, (box.w - box.y) * 44.0f + 2.0f * g.spread, 1.5f);

  s.iconOffset = {10, -4};
  s.iconSize = 30;
  quads = BuildQuads();
  // The offset is in the same upward y as the screen, so -4 moves the icon down, from 500 to 496.
  // The explicit size of 30 replaces the derived 44 without shifting the centre.
  ExpectNear(quads[0].centre(), {310, 496}, 1.0f, "moved by its offset");
}

TEST_F(PaintSprite, IconOutlineGrowsTheGlyphInTheOutlineColour) {
  Sprite& s = Add<Sprite>("Hand", {300, 500}, {130, 130});
  s.shape = SpriteShape::None;
  s.icon = "hand-pointer-o";
  s.iconSize = 120;
  auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].shape.y, 0.0f) << "no outline: the glyph as it is";
  EXPECT_EQ(quads[0].color2.a, 0.0f);

  s.iconOutline = 4;
  s.iconOutlineColor = {0.118f, 0.165f, 0.227f, 0.6f};
  quads = BuildQuads();
  // The count stays at one, unlike a shadow, which adds a quad of its own. The width is carried in
  // shape.y and the colour in color2.
  ASSERT_EQ(quads.size(), 1u) << "the outline is the same quad's, as a label's";
  EXPECT_NEAR(quads[0].shape.y, 4.0f, 0.2f) << "outline width in raster pixels, at 1 raster pixel per unit";
  ExpectColour(quads[0].color2, Vec(s.iconOutlineColor), "outline");
  ExpectColour(quads[0].top, {1, 1, 1, 1}, "icon");
}

TEST_F(PaintSprite, RotatedWidgetTurnsItsQuads) {
  Add<Sprite>("Bar", {360, 640}, {200, 100});
  // The matrix is written column by column: x goes to +y, y goes to -x, and the last column puts
  // the centre back at 360, 640. It replaces the one Add made, so the 200 x 100 bar covers 100 x
  // 200, plus the margin of 1 on each side.
  Last().toScreen = glm::mat3(0, 1, 0, -1, 0, 0, 360, 640, 1);  // a quarter turn
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 1u);
  ExpectNear(quads[0].size(), {102, 202}, 0.01f, "turned on its side");
}

TEST_F(PaintSprite, UnknownIconIsLoggedOnceWithTheSpriteAndDrawsNoIcon) {
  Sprite& s = Add<Sprite>("Gear", {360, 640}, {96, 96});
  s.icon = "cogg";
  EXPECT_EQ(BuildQuads().size(), 1u) << "the shape without an icon";
  // A second frame meets the same unknown name again, and the counts of 1 below show that it is
  // not logged anew each frame.
  BuildQuads();
  EXPECT_EQ(paint_test::LogLinesWith("no icon named 'cogg'"), 1);
  EXPECT_EQ(paint_test::LogLinesWith("'Gear'"), 1);
}

}  // namespace
