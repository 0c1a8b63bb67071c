// The glyph atlas: glyphs cached per size, shelves that fill and start afresh, distance fields
// that are inside where the glyph is, text metrics, and UTF-8.
#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"
#include "log_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using engine::AtlasGlyph;
using engine::FontAtlas;
using engine::FontFace;

// The field's value (0..1) at a texel of the glyph's cell, from its top left.
float FieldAt(const FontAtlas& atlas, const AtlasGlyph& g, int x, int y) {
  // Turns the texture coordinate back into a texel index. The added half rounds to the nearest,
  // since the cast alone truncates: a product of 15.999 would give 15 instead of 16. The pixels
  // are one byte per texel, row after row.
  const int x0 = static_cast<int>(g.uvMin.x * static_cast<float>(atlas.size()) + 0.5f);
  const int y0 = static_cast<int>(g.uvMin.y * static_cast<float>(atlas.size()) + 0.5f);
  return static_cast<float>(atlas.pixels()[static_cast<size_t>(y0 + y) * static_cast<size_t>(atlas.size()) +
                                           static_cast<size_t>(x0 + x)]) /
         255.0f;
}

bool Overlap(const AtlasGlyph& a, const AtlasGlyph& b) {
  // Strict comparisons, so cells that merely share an edge do not count as overlapping.
  return a.uvMin.x < b.uvMax.x && b.uvMin.x < a.uvMax.x && a.uvMin.y < b.uvMax.y && b.uvMin.y < a.uvMax.y;
}

TEST(FontAtlasGlyphs, CachedPerFontCodepointAndSize) {
  FontAtlas atlas;
  const AtlasGlyph a20 = atlas.Glyph(FontFace::Text, 'A', 20);
  // Taken after the first 'A' so that the repeated request can be shown to leave it alone; the new
  // size and the icon below must then raise it.
  const uint64_t revision = atlas.revision();
  const AtlasGlyph again = atlas.Glyph(FontFace::Text, 'A', 20);
  EXPECT_EQ(atlas.revision(), revision) << "a cached glyph is rasterised again";
  EXPECT_EQ(again.uvMin, a20.uvMin);

  const AtlasGlyph a40 = atlas.Glyph(FontFace::Text, 'A', 40);
  const AtlasGlyph star = atlas.Glyph(FontFace::Icons, 0xf005, 20);
  EXPECT_GT(atlas.revision(), revision);
  // 'A' at 20, 'A' at 40 and the star; the repeated 'A' added nothing.
  EXPECT_EQ(atlas.glyphCount(), 3u);
  EXPECT_FALSE(Overlap(a20, a40));
  EXPECT_FALSE(Overlap(a20, star));
  // The cell includes padding around the glyph, so doubling the font size need not exactly double
  // its height; 1.5 leaves room for that.
  EXPECT_GT(a40.size.y, a20.size.y * 1.5f);
  EXPECT_EQ(a40.pixelSize, 40);
  EXPECT_FALSE(star.blank);
}

TEST(FontAtlasGlyphs, SpaceIsBlankButAdvances) {
  FontAtlas atlas;
  EXPECT_TRUE(atlas.Glyph(FontFace::Text, ' ', 30).blank);
  EXPECT_GT(atlas.Advance(FontFace::Text, ' '), 0.1f);
  // The pixel storage is still empty after a blank glyph and an advance query, so an atlas has no
  // pixels until something visible is packed.
  EXPECT_TRUE(atlas.pixels().empty()) << "a blank glyph needs no texture";
}

TEST(FontAtlasGlyphs, DistanceFieldIsInsideOnTheStrokeAndOutsideInThePadding) {
  FontAtlas atlas;
  const AtlasGlyph g = atlas.Glyph(FontFace::Text, 'I', 64);
  ASSERT_FALSE(g.blank);
  const int w = static_cast<int>(g.size.x), h = static_cast<int>(g.size.y);
  EXPECT_GT(FieldAt(atlas, g, w / 2, h / 2), 0.6f) << "the middle of the I's stem";
  EXPECT_EQ(FieldAt(atlas, g, 0, 0), 0.0f) << "a padding corner, far outside";
  // Along the middle row the field rises to the stem and falls after it, crossing 0.5 once each way.
  int crossings = 0;
  for (int x = 1; x < w; ++x) {
    // 0.5 is the glyph's edge in the field. A row such as 0, 0.3, 0.7, 0.9, 0.6, 0.1 changes sides
    // twice, once into the stem and once out of it.
    const bool before = FieldAt(atlas, g, x - 1, h / 2) >= 0.5f, now = FieldAt(atlas, g, x, h / 2) >= 0.5f;
    crossings += before != now ? 1 : 0;
  }
  EXPECT_EQ(crossings, 2);
  // The padding is the field's reach: a glyph drawn with outline and shadow stays inside its cell.
  EXPECT_GE(g.spread, 6.0f);
  EXPECT_GE(g.origin.x, -g.spread - 1.0f);
}

TEST(FontAtlasPacking, FillsItsShelvesThenStartsAfresh) {
  FontAtlas atlas(160);
  std::vector<AtlasGlyph> packed;
  uint64_t generation = atlas.generation();
  char32_t cp = 'A';
  // Stops at the letter that forces a fresh start. That letter already belongs to the new
  // generation, so it is not added to packed, where its cell could overlap an old one.
  for (; cp <= 'Z' && atlas.generation() == generation; ++cp) {
    const AtlasGlyph g = atlas.Glyph(FontFace::Text, cp, 40);
    if (atlas.generation() == generation) packed.push_back(g);
  }
  ASSERT_EQ(atlas.generation(), generation + 1) << "26 letters of 40 px do not fit 160 x 160";
  // Makes sure there are enough cells for the pairwise overlap check to mean something.
  ASSERT_GT(packed.size(), 4u);
  for (size_t i = 0; i < packed.size(); ++i) {
    for (size_t j = i + 1; j < packed.size(); ++j) EXPECT_FALSE(Overlap(packed[i], packed[j])) << i << " and " << j;
  }
  EXPECT_EQ(atlas.glyphCount(), 1u) << "everything before the fresh start is forgotten";
  const int used = atlas.usedRows();
  // The range is half open: first row, then one past the last. The same count multiplied by the
  // width of 160 gives the offset below from which the pixels must be zero.
  EXPECT_EQ(atlas.TakeDirtyRows(), std::make_pair(0, used)) << "the fresh start's rows are uploaded";
  const std::span<const uint8_t> pixels = atlas.pixels();
  EXPECT_TRUE(std::all_of(pixels.begin() + used * 160, pixels.end(), [](uint8_t v) { return v == 0; }))
      << "what the old generation packed is gone";

  const uint64_t revision = atlas.revision();
  // 'A' was the first letter packed, so the fresh start dropped it, and asking again must change
  // the atlas.
  atlas.Glyph(FontFace::Text, 'A', 40);
  EXPECT_GT(atlas.revision(), revision) << "a glyph of the old generation is rasterised again";
}

TEST(FontAtlasPacking, DirtyRowsCoverWhatChangedOnce) {
  FontAtlas atlas(512);
  const AtlasGlyph g = atlas.Glyph(FontFace::Text, 'g', 48);
  // Taking the range also clears it, so a second call gives the empty range (0, 0) until another
  // glyph is packed.
  const auto [first, end] = atlas.TakeDirtyRows();
  EXPECT_LE(first, static_cast<int>(g.uvMin.y * 512.0f));
  EXPECT_GE(end, static_cast<int>(g.uvMax.y * 512.0f));
  EXPECT_EQ(atlas.TakeDirtyRows(), std::make_pair(0, 0));
  atlas.Glyph(FontFace::Text, 'g', 48);
  EXPECT_EQ(atlas.TakeDirtyRows(), std::make_pair(0, 0)) << "a cached glyph changes nothing";
}

TEST(FontAtlasPacking, PrewarmFillsTheTypeScaleOrStopsBeforeLosingIt) {
  const std::array<float, 5> typeScale = {112, 72, 48, 36, 28};
  FontAtlas big;
  // At scale 0.75 the sizes become 84, 54, 36, 27 and 21 pixels. They are all different, so no two
  // share cached glyphs and the count is the full 5 times 95, or 475.
  EXPECT_TRUE(big.Prewarm(typeScale, 0.75f));
  EXPECT_EQ(big.glyphCount(), 5u * 95u);
  EXPECT_EQ(big.generation(), 0u);

  FontAtlas small(256);
  EXPECT_FALSE(small.Prewarm(typeScale, 0.75f));
  EXPECT_EQ(small.generation(), 0u) << "prewarming never throws away what it packed";
  ASSERT_GT(small.glyphCount(), 1u);
  const uint64_t revision = small.revision();
  // 84 is 112 times 0.75, the first size of the scale. An unchanged revision shows that the glyph
  // came from the cache, although the prewarm stopped early.
  small.Glyph(FontFace::Text, '!', 84);
  EXPECT_EQ(small.revision(), revision) << "what was packed is still there";
}

TEST(FontAtlasPacking, AGlyphLargerThanTheAtlasIsBlankAndLoggedOnce) {
  engine::log::ClearRecent();
  FontAtlas atlas(64);
  // A glyph this large would not fit even an empty atlas, so starting afresh could not help: the
  // generation stays 0 and the glyph comes back blank. Two different letters fail, yet one line is
  // logged.
  EXPECT_TRUE(atlas.Glyph(FontFace::Text, 'W', 200).blank);
  EXPECT_TRUE(atlas.Glyph(FontFace::Text, 'M', 200).blank);
  EXPECT_EQ(atlas.generation(), 0u);
  EXPECT_EQ(pf_test_support::LogLinesWith("does not fit"), 1);
}

TEST(FontAtlasPixelSize, RoundsFontSizeTimesScaleWithinLimits) {
  struct Case {
    float fontSize, scale;
    int px;
  };
  // 36 times 0.75 is 27. 10 times 0.01 is 0.1, which would round to 0 and is raised to 1, and 2000
  // is cut to the maximum.
  for (const Case& c : {Case{36, 0.75f, 27}, Case{28, 0.75f, 21}, Case{112, 1.5f, 168}, Case{10, 0.01f, 1},
                        Case{2000, 1, FontAtlas::kMaxPixelSize}}) {
    EXPECT_EQ(FontAtlas::PixelSize(c.fontSize, c.scale), c.px) << c.fontSize << " x " << c.scale;
  }
}

TEST(FontMetricsOfText, AreSaneFractionsOfTheEm) {
  FontAtlas atlas;
  const engine::FontMetrics& m = atlas.Metrics(FontFace::Text);
  EXPECT_GT(m.ascent, 0.6f);
  EXPECT_LT(m.ascent, 1.2f);
  // Descent is negative: it is measured upwards from the baseline, like ascent.
  EXPECT_LT(m.descent, 0.0f);
  EXPECT_GT(m.descent, -0.5f);
  EXPECT_GT(m.capHeight, 0.5f);
  EXPECT_LT(m.capHeight, m.ascent);
  // The fourth component of a glyph's bounds is its top edge, so a flat-topped capital gives the
  // cap height.
  EXPECT_FLOAT_EQ(atlas.Bounds(FontFace::Text, 'H').w, m.capHeight);

  EXPECT_GT(atlas.Advance(FontFace::Text, 'W'), atlas.Advance(FontFace::Text, 'i'));
  EXPECT_GT(atlas.Advance(FontFace::Text, 'i'), 0.0f);
  EXPECT_LT(atlas.Kerning(FontFace::Text, 'A', 'V'), 0.0f) << "the text font kerns A and V together";
  EXPECT_FLOAT_EQ(atlas.MeasureText("AV"), atlas.Advance(FontFace::Text, 'A') + atlas.Advance(FontFace::Text, 'V') +
                                               atlas.Kerning(FontFace::Text, 'A', 'V'));
  // A line break starts the width again, so the result is that of "abc", not the sum of both
  // lines.
  EXPECT_FLOAT_EQ(atlas.MeasureText("ab\nabc"), atlas.MeasureText("abc")) << "the widest line";
  EXPECT_FLOAT_EQ(atlas.MeasureText(""), 0.0f);
}

TEST(FontFaces, KnowWhichGlyphsTheyHave) {
  FontAtlas atlas;
  EXPECT_TRUE(atlas.HasGlyph(FontFace::Text, U'é'));
  // The same codepoint is present in one face and absent from the other, so a glyph is identified
  // only by face and codepoint together.
  EXPECT_TRUE(atlas.HasGlyph(FontFace::Icons, 0xf005));
  EXPECT_FALSE(atlas.HasGlyph(FontFace::Text, 0xf005));
}

TEST(Utf8, DecodesEveryCodepointAndReplacesWhatIsMalformed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> codepoints;
  };
  // Some literals are split in two because a hex escape takes in as many hex digits as follow:
  // "\xAC" directly before "b" would be read as one longer escape.
  const std::vector<Case> cases = {
      {"ascii", "Ab1", {'A', 'b', '1'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"mixed",
       "a\xE2\x82\xAC"
       "b",
       {'a', 0x20AC, 'b'}},
      {"lone continuation",
       "\x80"
       "a",
       {0xFFFD, 'a'}},
      {"truncated", "\xE2\x82", {0xFFFD, 0xFFFD}},
      {"overlong", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"overlong three", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"bad continuation", "\xC3(", {0xFFFD, '('}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // NextCodepoint moves `at` forward itself, and the loop ends only because malformed input
    // moves it too. A bad sequence costs one replacement per byte: "\xE2\x82" gives two, while
    // "\xC3(" gives one and then the '(' intact.
    for (size_t at = 0; at < c.bytes.size();) got.push_back(engine::NextCodepoint(c.bytes, at));
    EXPECT_EQ(got, c.codepoints) << c.name;
  }
}

}  // namespace
