// Labels as glyph quads: alignment, vertical centring, shrinking to fit, outline and shadow,
// raster size, UTF-8 and lines.
#include "paint_fixture.h"

#include <algorithm>

namespace {

using engine::Label;
using engine::TextAlign;
using engine::UiQuadKind;
using paint_test::PaintFixture;
using paint_test::QuadView;

// The box of the glyphs' outlines: the cells less their padding.
struct Ink {
  // The corners start inside out, so the first quad replaces both. With no quads they stay that
  // way, with lo far above hi, which no real box can have.
  glm::vec2 lo{1e9f}, hi{-1e9f};
  glm::vec2 centre() const { return (lo + hi) * 0.5f; }
};
// The padding is taken off in screen pixels, so for text that was shrunk the caller must shrink
// the padding by the same factor first.
Ink InkOf(const std::vector<QuadView>& quads, float padding) {
  Ink ink;
  for (const QuadView& q : quads) {
    ink.lo = glm::min(ink.lo, q.lo + padding);
    ink.hi = glm::max(ink.hi, q.hi - padding);
  }
  return ink;
}

class PaintLabel : public PaintFixture {
 protected:
  // With its default size the rectangle spans x 160 to 560 and y 590 to 690, which is where the
  // edges expected in the alignment test come from.
  Label& AddLabel(const std::string& text, glm::vec2 size = {400, 100}, float fontSize = 48) {
    Label& l = Add<Label>("Caption", {360, 640}, size);
    l.text = text;
    l.fontSize = fontSize;
    return l;
  }
  // The padding of glyph cells at a pixel size (the same for every glyph of that size).
  float Padding(int px) { return painter.fonts().Glyph(engine::FontFace::Text, 'x', px).spread; }
};

TEST_F(PaintLabel, OneQuadPerVisibleGlyphInTheTintColour) {
  AddLabel("Hi there");
  Last().tint = {0.2f, 0.4f, 0.6f, 0.8f};
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 7u) << "the space draws nothing";
  for (const QuadView& q : quads) {
    EXPECT_EQ(q.kind, UiQuadKind::Glyph);
    EXPECT_EQ(q.top, glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(q.color2.a, 0.0f) << "no outline";
  }
  for (size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].lo.x, quads[i - 1].lo.x) << "left to right";
}

TEST_F(PaintLabel, AlignsInItsRectangleAndCentresOnTheCapitals) {
  struct Case {
    TextAlign align;
    const char* name;
  };
  for (const Case& c :
       {Case{TextAlign::Left, "left"}, Case{TextAlign::Center, "center"}, Case{TextAlign::Right, "right"}}) {
    layout.clear();
    Label& l = AddLabel("HEH");
    l.align = c.align;
    const Ink ink = InkOf(BuildQuads(), Padding(48));
    // This comes to 5.76 pixels. The left and right cases need it because text is placed by its
    // advance, and the ink of an H starts a little inside that. Centred text begins and ends with
    // the same letter, so the gaps cancel and 2 pixels are enough.
    const float side = 0.12f * 48;  // side bearings are a small part of the em
    if (c.align == TextAlign::Left) {
      EXPECT_NEAR(ink.lo.x, 160.0f, side) << c.name;
    } else if (c.align == TextAlign::Center) {
      EXPECT_NEAR(ink.centre().x, 360.0f, 2.0f) << c.name;
    } else {
      EXPECT_NEAR(ink.hi.x, 560.0f, side) << c.name;
    }
    EXPECT_NEAR(ink.centre().y, 640.0f, 1.5f) << c.name << ": capitals centred vertically";
  }
}

TEST_F(PaintLabel, TooLongTextShrinksUniformlyToTheWidthAndShortTextKeepsItsSize) {
  AddLabel("HHHH", {400, 100}, 48);
  // The quads are copies, so they outlast the clearing of the layout and the second Build, and the
  // two sizes can be compared afterwards.
  const auto wide = BuildQuads();
  layout.clear();
  AddLabel("HHHH", {100, 100}, 48);
  const auto narrow = BuildQuads();
  ASSERT_EQ(wide.size(), 4u);
  ASSERT_EQ(narrow.size(), 4u);
  EXPECT_EQ(wide[0].size(), painter.fonts().Glyph(engine::FontFace::Text, 'H', 48).size)
      << "room enough: drawn at its size";

  // The cells shrink with the text, padding and all, the same in both directions.
  const float fit = narrow[0].size().x / wide[0].size().x;
  // The factor is the width over the natural advance. Below 0.6 means that the four letters at 48
  // would need more than about 167 pixels, so the 100-wide label really had to shrink.
  EXPECT_LT(fit, 0.6f);
  EXPECT_NEAR(narrow[0].size().y / wide[0].size().y, fit, 1e-3f);
  EXPECT_NEAR(painter.fonts().MeasureText("HHHH") * 48.0f * fit, 100.0f, 0.01f)
      << "its advance fills the width exactly";
  const Ink ink = InkOf(narrow, Padding(48) * fit);
  EXPECT_LE(ink.hi.x - ink.lo.x, 100.5f);
  EXPECT_NEAR(ink.centre().x, 360.0f, 2.0f);
  EXPECT_NEAR(ink.centre().y, 640.0f, 1.5f) << "still centred";
}

TEST_F(PaintLabel, OutlineTravelsWithTheGlyphAndShadowsComeFirst) {
  Label& l = AddLabel("Go");
  l.outline = 4;
  l.outlineColor = {0.118f, 0.165f, 0.227f, 0.6f};
  l.shadow = 4;
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 4u) << "two shadows, then two glyphs";
  for (int i = 0; i < 2; ++i) {
    // All shadows come before all glyphs, so the shadow of glyph i is two places ahead of it: 0
    // pairs with 2, and 1 with 3.
    const QuadView &shadow = quads[static_cast<size_t>(i)], &glyph = quads[static_cast<size_t>(i) + 2];
    EXPECT_GT(shadow.params.y, 0.0f) << "the shadow is soft";
    // In a glyph quad shape.y is the outline's width and shape.z is how far the glyph is grown. In
    // a shape quad the same two hold the half height and the corner radius, so a reader must look
    // at the kind first.
    EXPECT_FLOAT_EQ(shadow.shape.z, 4.0f) << "grown by the outline, at 1 raster pixel per unit";
    EXPECT_NEAR(shadow.lo.y, glyph.lo.y - 4.0f, 1e-3f) << "4 units down";
    EXPECT_NEAR(shadow.top.a, 0.6f * 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(glyph.params.y, 0.0f);
    EXPECT_FLOAT_EQ(glyph.shape.y, 4.0f) << "outline width in raster pixels";
    EXPECT_EQ(glyph.color2, glm::vec4(0.118f, 0.165f, 0.227f, 0.6f));
    EXPECT_EQ(glyph.top, glm::vec4(1.0f));
  }
}

TEST_F(PaintLabel, GlyphsAreRasterisedAtFontSizeTimesCanvasScale) {
  AddLabel("A", {400, 100}, 36);
  // Only the canvas scale is 0.75, while the placement itself stays at 1 pixel a unit. The raster
  // size therefore comes from 36 x 0.75 = 27.
  Build(0.75f);
  engine::FontAtlas& fonts = painter.fonts();
  const uint64_t revision = fonts.revision();
  // Asking for a glyph makes it when it is not there, so the unchanged revision is the proof, and
  // the count of one shows that no other size was made beside it.
  fonts.Glyph(engine::FontFace::Text, 'A', 27);
  EXPECT_EQ(fonts.revision(), revision) << "'A' at 27 px was made for the frame";
  EXPECT_EQ(fonts.glyphCount(), 1u);
}

TEST_F(PaintLabel, Utf8TextDrawsOneGlyphPerCodepoint) {
  // The literal is split before the 5 because a hex escape takes every hex digit that follows it,
  // and would read the 5 as part of the last byte. The text is 10 bytes and 7 codepoints, of which
  // the space draws nothing, leaving 6 quads.
  AddLabel(
      "Caf\xC3\xA9 \xE2\x82\xAC"
      "5");
  EXPECT_EQ(BuildQuads().size(), 6u);
}

TEST_F(PaintLabel, LinesStackDownByTheLineHeight) {
  AddLabel("H\nH", {400, 300});
  const auto quads = BuildQuads();
  ASSERT_EQ(quads.size(), 2u);
  const float lineHeight = painter.fonts().Metrics(engine::FontFace::Text).lineHeight() * 48;
  // Both lines hold the same letter, so the padding and the letter's own shape cancel out, and the
  // distance between the lower edges is the line height alone. The metric is in ems, hence the
  // factor of 48.
  EXPECT_NEAR(quads[0].lo.y - quads[1].lo.y, lineHeight, 0.01f);
  EXPECT_NEAR(quads[0].lo.x, quads[1].lo.x, 0.01f);
  EXPECT_NEAR((quads[0].hi.y + quads[1].lo.y) * 0.5f, 640.0f, 1.5f) << "the block is centred";
}

TEST_F(PaintLabel, EmptyTextOrZeroSizeDrawsNothing) {
  AddLabel("");
  AddLabel("x", {400, 100}, 0);
  // Each label has one reason to be invisible: no text, no size, no alpha. This one is kept fully
  // opaque so that its zero font size alone must hide it.
  Last().tint.a = 1;
  AddLabel("y");
  Last().tint.a = 0;
  EXPECT_TRUE(BuildQuads().empty());
}

}  // namespace
