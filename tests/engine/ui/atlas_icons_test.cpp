// Icon names: every name the screens use is known and has a glyph in the icon font.
#include "engine/ui/font_atlas.h"
#include "engine/ui/icons.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Icons, TheScreensNamesAreKnown) {
  for (std::string_view name :
       {"play",         "cog",           "map",       "shopping-bag", "pause",      "eye",        "video-camera",
        "film",         "play-circle",   "lock",      "star",         "star-o",     "refresh",    "home",
        "forward",      "times",         "volume-up", "volume-off",   "mobile",     "trophy",     "gift",
        "chevron-left", "chevron-right", "check",     "circle",       "dot-circle", "money",      "dollar",
        "bolt",         "heart",         "bomb",      "bullseye",     "clock-o",    "arrow-left", "arrow-right"}) {
    // The result tests false for an unknown name, so a misspelt or removed icon is reported by
    // name.
    EXPECT_TRUE(engine::IconCodepoint(name)) << name;
  }
}

TEST(Icons, AliasesNameTheSameGlyph) {
  struct Case {
    std::string_view alias, name;
  };
  for (const Case& c : {Case{"gear", "cog"}, Case{"rotate", "refresh"}, Case{"xmark", "times"}, Case{"close", "times"},
                        Case{"usd", "dollar"}, Case{"house", "home"}, Case{"dot-circle-o", "dot-circle"}}) {
    // The right-hand names are all in the list of the first test, so equality here cannot come
    // from two unknown names.
    EXPECT_EQ(engine::IconCodepoint(c.alias), engine::IconCodepoint(c.name)) << c.alias;
  }
}

TEST(Icons, UnknownNamesGiveNothing) {
  // Lookup is exact: another case, an extra letter or a trailing space is a different name.
  for (std::string_view name : {"", "Star", "stars", "zzz", "play "})
    EXPECT_FALSE(engine::IconCodepoint(name)) << "'" << name << "'";
}

TEST(Icons, EveryKnownIconHasAGlyphInTheIconFont) {
  engine::FontAtlas atlas;
  // Without this, an empty table would let the loop pass unchecked.
  ASSERT_FALSE(engine::KnownIcons().empty());
  for (const engine::IconName& icon : engine::KnownIcons()) {
    EXPECT_TRUE(atlas.HasGlyph(engine::FontFace::Icons, icon.codepoint)) << icon.name;
    // HasGlyph asks only whether the font maps the codepoint; this also rasterises it, catching a
    // glyph that exists but draws nothing.
    EXPECT_FALSE(atlas.Glyph(engine::FontFace::Icons, icon.codepoint, 24).blank) << icon.name;
  }
}

}  // namespace
