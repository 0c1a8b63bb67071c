// The level authors' pictures without a GPU: the difficulty chart drawn from a small report (bars
// of known replayed shares at the right pixels, in their balls' colours, the pulls alone over
// them, breathers shaded), the
// report's errors, the contact sheet's tiling and numbering on fake pictures, the level list and
// range it reads, and a sheet whose levels the game cannot put up.
#include "chart.h"
#include "picture.h"
#include "scratch_folder.h"
#include "sheet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pinflick::chart::ChartLevel;
using pinflick::picture::Image;
using pinflick::picture::Rgba;
namespace palette = pinflick::picture::palette;

const fs::path kContent = PF_TEST_CONTENT_DIR;

// The font is loaded on the first call and kept for the rest of the run, so tests that draw no
// text do not read it. The reference stays valid for all callers.
const pinflick::picture::Font& GameFont() {
  static const pinflick::picture::Font font = pinflick::picture::Font::Load(kContent);
  return font;
}

// How far apart two colours are, the largest channel difference.
int Distance(Rgba a, Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// The mean of the three colour channels, with alpha left out: {40, 60, 220} gives 106. A fully
// transparent black pixel therefore counts as dark as an opaque one.
int Brightness(Rgba c) { return (c.r + c.g + c.b) / 3; }

// Pixels in the box [x0, x1) x [y0, y1) that `keep` accepts.
template <typename Keep>
int CountPixels(const Image& image, int x0, int y0, int x1, int y1, Keep keep) {
  // The right and bottom limits are excluded, so neighbouring boxes can share an edge without
  // counting a pixel twice, and a box with x1 <= x0 or y1 <= y0 counts 0. Nothing is clipped here:
  // the caller keeps the box inside the picture.
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += keep(image.At(x, y)) ? 1 : 0;
  }
  return n;
}

void WriteFile(const fs::path& file, const std::string& text) {
  // An ofstream creates a file but not its folders, so these come first; folders that already
  // exist are no error.
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller reads it back. A file already there is replaced, which lets a test swap one input for
  // another.
  std::ofstream(file) << text;
}

// ---- The chart ----------------------------------------------------------------------------

struct BarCase {
  // Filled in the order level, balls, replayed share, share of the least forgiving pull alone
  // (empty when there is none), proven, breather. Rows that stop before the last value are no
  // breathers.
  ChartLevel level;
  const char* why;
};

// Levels 1 to 8 with 6 and 7 left out of the report: their slots stay empty.
const std::vector<BarCase> kBars = {
    {{1, 1, 0.5, 0.9, true}, "half the replays win"},
    {{2, 2, 0.2, std::nullopt, false}, "not proven: no aimed dot, a mark under the axis"},
    {{3, 3, 0.0, 0.6, true}, "the plan never wins: a stub still shows the balls"},
    {{4, 4, 0.25, 0.8, true, true}, "a quarter, a breather"},
    {{5, 5, 1.0, 0.7, true}, "every replay wins: the bar reaches 100 %"},
    {{8, 9, 0.75, 0.95, true}, "more than five balls read as five"},
};

std::vector<ChartLevel> BarLevels() {
  std::vector<ChartLevel> levels;
  for (const auto& c : kBars) levels.push_back(c.level);
  return levels;
}

TEST(Chart, EachBarStandsOnTheAxisAsTallAsItsShareInItsBallsColour) {
  const auto levels = BarLevels();
  const auto layout = pinflick::chart::LayOutChart(levels, 1400, 500);
  const Image chart = pinflick::chart::DrawChart(levels, layout, GameFont());
  ASSERT_EQ(chart.width(), 1400);
  ASSERT_EQ(chart.height(), 500);
  ASSERT_LT(layout.plotTop, layout.plotBottom);
  const int plotHeight = layout.plotBottom - layout.plotTop;
  for (const auto& c : kBars) {
    SCOPED_TRACE(c.why);
    const ChartLevel& l = c.level;
    const Rgba colour = pinflick::chart::BallsColour(l.balls);
    const int left = layout.BarLeft(l.level), right = layout.BarRight(l.level);
    ASSERT_LT(left, right);
    const int x = (left + right) / 2;
    // The share is scaled to the plot's height and rounded, then raised to the smallest bar
    // height. In a plot 400 rows high a share of 0.25 would be 100 rows; a share of 0.0 gives
    // kMinBarHeight, which is the stub of level 3.
    const int expectedTop = layout.plotBottom - std::max(static_cast<int>(std::lround(l.replayed * plotHeight)),
                                                         pinflick::chart::kMinBarHeight);
    // Up each edge of the bar (the trend may cross one of them, the dot sits at the centre).
    int top = layout.plotBottom;
    // Each walk starts at the axis and climbs while the pixel above has exactly the bar's colour.
    // A trend line crossing one edge stops that walk early, so the higher of the two results is
    // taken as the bar's top.
    for (int edge : {left, right - 1}) {
      int y = layout.plotBottom;
      while (y > 0 && chart.At(edge, y - 1) == colour) --y;
      top = std::min(top, y);
    }
    EXPECT_EQ(top, expectedTop);
    // Across the foot of the bar: exactly its columns, with a gap to its neighbours.
    const int foot = layout.plotBottom - 1;
    // BarRight is the first column past the bar. With left 100 and right 130 the bar owns columns
    // 100 to 129, so 99 and 130 must show another colour and the count along the foot must be 30.
    EXPECT_NE(chart.At(left - 1, foot), colour);
    EXPECT_NE(chart.At(right, foot), colour);
    EXPECT_EQ(CountPixels(chart, left, foot, right, foot + 1, [&](Rgba p) { return p == colour; }), right - left);
    EXPECT_LT(right - left, static_cast<int>(layout.Slot()));

    // The least forgiving pull alone is a dark dot at its height; a level without a win has none
    // above its bar.
    const auto dark = [](Rgba p) { return Brightness(p) < 90; };
    if (l.alone) {
      EXPECT_TRUE(dark(chart.At(x, static_cast<int>(layout.ShareY(*l.alone)))));
    } else {
      // Without a share there is no height to look at, so the whole centre column is searched from
      // the plot's top down to the bar. The row `top` is excluded, which keeps the bar's own
      // colour out of the count.
      EXPECT_EQ(CountPixels(chart, x, layout.plotTop, x + 1, top, dark), 0);
    }
    // The search begins 3 rows under the axis and stays within the bar's columns, so a mark
    // belonging to a neighbouring slot is not counted for this level.
    const int marks = CountPixels(chart, left, layout.plotBottom + 3, right, layout.plotBottom + 30,
                                  [](Rgba p) { return Distance(p, palette::kDanger) < 10; });
    EXPECT_EQ(marks > 0, !l.proven);
    // A breather's slot is shaded beside its bar, high in the plot where nothing else is drawn.
    const Rgba beside =
        chart.At((left + static_cast<int>(layout.Centre(l.level) - layout.Slot() * 0.5f)) / 2, layout.plotTop + 3);
    // `beside` lies halfway between the slot's left edge and the bar: with a slot from 100 and a
    // bar from 115 it reads column 107. It is compared with a pixel in the same row at the plot's
    // right end, where the last level, 8, is no breather. A difference above 4 counts as shading.
    EXPECT_EQ(Distance(beside, chart.At(layout.plotRight - 2, layout.plotTop + 3)) > 4, l.breather);
  }
  EXPECT_EQ(layout.BarTop(1.0), layout.plotTop);
  // An empty slot is checked along its centre column, where a bar or a dot would stand. The limit
  // of 120 is wide, so softened edges of dark drawing count too.
  for (int missing : {6, 7}) {
    const int x = static_cast<int>(layout.Centre(missing));
    EXPECT_EQ(CountPixels(chart, x, layout.plotTop + 2, x + 1, layout.plotBottom,
                          [](Rgba p) { return Distance(p, palette::kInk) < 120; }),
              0)
        << "level " << missing << " is not in the report";
  }
}

TEST(Chart, BallCountsHaveFiveDistinctColoursAndTheLockedGreyForNone) {
  std::set<std::tuple<int, int, int>> seen;
  for (int balls = 1; balls <= 5; ++balls) {
    const Rgba c = pinflick::chart::BallsColour(balls);
    // Alpha is left out of the key, so two colours that differ in opacity alone would count as one
    // and fail the test.
    seen.insert({c.r, c.g, c.b});
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(pinflick::chart::BallsColour(7), pinflick::chart::BallsColour(5));
  EXPECT_EQ(pinflick::chart::BallsColour(0), palette::kLocked);
}

TEST(Chart, ReadsTheSolversReportSortedByLevel) {
  // The entries come in the order 3, 1, 2, so the indexes checked below are places after sorting.
  // Level 2 claims to be proven but carries an error text, and the error wins; it also leaves out
  // "breather", which then reads as false.
  const std::string text = R"({"levels": [
    {"level": 3, "balls": 2, "pins": 6, "replayed": 1.5, "alone": [0.7, 0.5, 0.9], "proven": true, "error": "", "breather": true},
    {"level": 1, "balls": 1, "pins": 6, "replayed": 0.25, "alone": [0.0], "proven": false},
    {"level": 2, "balls": 3, "pins": 6, "replayed": 0.4, "alone": [0.9], "proven": true, "error": "it does not load"}]})";
  std::string error;
  const auto levels = pinflick::chart::ParseReport(text, &error);
  ASSERT_TRUE(levels) << error;
  ASSERT_EQ(levels->size(), 3u);
  EXPECT_EQ((*levels)[0].level, 1);
  EXPECT_FALSE((*levels)[0].proven);
  EXPECT_FALSE((*levels)[0].alone) << "an unproven level has no pull alone";
  EXPECT_DOUBLE_EQ((*levels)[0].replayed, 0.0) << "an unproven level is never won";
  EXPECT_FALSE((*levels)[1].proven) << "a level that could not be played is not proven";
  EXPECT_FALSE((*levels)[1].alone);
  EXPECT_FALSE((*levels)[1].breather);
  EXPECT_EQ((*levels)[2].balls, 2);
  EXPECT_DOUBLE_EQ((*levels)[2].replayed, 1.0) << "shares are clamped to 0..1";
  // The fallback of -1 is no possible share, so a missing value fails the comparison instead of
  // reading an empty optional.
  EXPECT_DOUBLE_EQ((*levels)[2].alone.value_or(-1), 0.5) << "the least forgiving pull";
  EXPECT_TRUE((*levels)[2].breather);
}

// `says` is a fragment the error message must contain, not the whole message.
struct BadReport {
  const char* text;
  const char* says;
};

// An entry is named by its place counted from 0, with its level number added once that is known:
// the second entry, level 5, is "levels[1] (level 5)". Level 0 is refused like a missing number,
// since levels count from 1.
TEST(Chart, ATextThatIsNoReportIsRefusedNamingTheEntry) {
  const BadReport cases[] = {
      {"{\"levels\": [", "not JSON"},
      {"[1, 2]", "\"levels\""},
      {"{\"levels\": 3}", "\"levels\""},
      {"{\"levels\": []}", "no levels"},
      {"{\"levels\": [7]}", "levels[0] is not an object"},
      {"{\"levels\": [{\"replayed\": 0.5}]}", "levels[0] has no level number"},
      {"{\"levels\": [{\"level\": 0, \"replayed\": 0.5}]}", "levels[0] has no level number"},
      {"{\"levels\": [{\"level\": 4, \"replayed\": 0.5}, {\"level\": 5}]}", "levels[1] (level 5) has no replayed"},
      {"{\"levels\": [{\"level\": 4, \"replayed\": 0.5}, {\"level\": 4, \"replayed\": 0.1}]}",
       "levels[1] (level 4) repeats"},
      {"{\"levels\": [{\"level\": 4, \"replayed\": 0.5, \"alone\": [0.5, \"x\"]}]}",
       "levels[0] (level 4) has an alone share"},
  };
  for (const auto& c : cases) {
    // A new string for each case, so a message left by the case before cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(pinflick::chart::ParseReport(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " said: " << error;
  }
}

TEST(Chart, TheCommandWritesThePictureOrSaysWhyNot) {
  pf_test_support::ScratchFolder scratch("levels_pictures");
  const fs::path report = scratch.Path() / "report.json";
  WriteFile(report, R"({"levels": [{"level": 1, "balls": 3, "replayed": 0.4, "alone": [0.7], "proven": true}]})");
  std::ostringstream out, err;
  ASSERT_EQ(pinflick::chart::DrawChartFile(report, scratch.Path() / "chart.png", kContent, out, err), 0) << err.str();
  std::string error;
  const auto png = pinflick::picture::ReadPng(scratch.Path() / "chart.png", &error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(png->width(), 1600);
  EXPECT_EQ(png->height(), 500);

  // Fresh streams keep the first run's output out of this check. A report that cannot be read must
  // give a non-zero status, name the file and leave no picture behind.
  std::ostringstream out2, err2;
  EXPECT_NE(
      pinflick::chart::DrawChartFile(scratch.Path() / "absent.json", scratch.Path() / "x.png", kContent, out2, err2),
      0);
  EXPECT_NE(err2.str().find("absent.json"), std::string::npos) << err2.str();
  EXPECT_FALSE(fs::exists(scratch.Path() / "x.png"));
}

// ---- Pictures -----------------------------------------------------------------------------

TEST(Picture, ShrinkingAveragesAreasWithoutDarkeningBesideTransparency) {
  // Each pixel of the 2 x 1 result averages a 2 x 2 block. The left block has two opaque red
  // pixels and two transparent black ones: alpha is 510 / 4 = 127.5, rounded to 128. Colour must
  // be weighted by alpha, or the black would pull red down to about 128 as well.
  Image image(4, 2, {0, 0, 0, 0});
  for (int y = 0; y < 2; ++y) {
    image.Set(0, y, {255, 0, 0, 255});
    image.Set(2, y, {0, 0, 255, 255});
    image.Set(3, y, {0, 0, 255, 255});
  }
  const Image half = image.Resized(2, 1);
  EXPECT_EQ(half.At(0, 0), (Rgba{255, 0, 0, 128})) << "red beside transparent stays red, half covered";
  EXPECT_EQ(half.At(1, 0), (Rgba{0, 0, 255, 255}));
  // An exact 3 to 1 reduction of one flat colour must return that colour unchanged, even at the
  // last pixel, where the averaged block touches the picture's edge.
  const Image third = Image(540, 960, {10, 200, 30, 255}).Resized(180, 320);
  EXPECT_EQ(third.width(), 180);
  EXPECT_EQ(third.At(179, 319), (Rgba{10, 200, 30, 255}));
}

TEST(Picture, ThePngWrittenReadsBackThePixels) {
  pf_test_support::ScratchFolder scratch("levels_pictures");
  // The sides differ and the one gold pixel sits in the last corner, so swapped sides, a flip or
  // reordered rows would change the pixels read back.
  Image image(3, 2, palette::kInk);
  image.Set(2, 1, palette::kGold);
  std::string error;
  ASSERT_TRUE(pinflick::picture::WritePng(image, scratch.Path() / "p.png", &error)) << error;
  const auto back = pinflick::picture::ReadPng(scratch.Path() / "p.png", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->pixels(), image.pixels());
  EXPECT_FALSE(pinflick::picture::ReadPng(scratch.Path() / "none.png", &error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
}

// ---- The contact sheet --------------------------------------------------------------------

struct PlaceCase {
  // `size` is width and height of the whole sheet. `index` counts tiles from 0, and `corner` is
  // the tile's top left, where its caption begins, not its picture.
  int columns;
  size_t tiles;
  std::pair<int, int> size;
  size_t index;
  std::pair<int, int> corner;
};

// Seven tiles in 3 columns take 3 rows, so the sheet is 604 x 1226. Tile 4 is in row 1, column 1:
// x = 20 + 192 = 212 and y = 84 + 378 = 462, the steps being a tile plus a gap. With 2 tiles and
// 10 columns the sheet is just 2 tiles wide.
TEST(Sheet, TilesGoRowByRowAndTheSheetFitsThem) {
  // The default tile: 180 x 320 under a 46-pixel caption, 12 apart, 20 from the edges, under a
  // 64-pixel title.
  const PlaceCase cases[] = {
      {3, 7, {40 + 3 * 180 + 2 * 12, 40 + 64 + 3 * 366 + 2 * 12}, 4, {20 + 192, 20 + 64 + 378}},
      {3, 7, {40 + 3 * 180 + 2 * 12, 40 + 64 + 3 * 366 + 2 * 12}, 6, {20, 20 + 64 + 2 * 378}},
      {10, 2, {40 + 2 * 180 + 12, 40 + 64 + 366}, 1, {20 + 192, 20 + 64}},
      {10, 91, {40 + 10 * 180 + 9 * 12, 40 + 64 + 10 * 366 + 9 * 12}, 90, {20, 20 + 64 + 9 * 378}},
      {1, 1, {40 + 180, 40 + 64 + 366}, 0, {20, 20 + 64}},
  };
  for (const auto& c : cases) {
    pinflick::sheet::SheetLayout layout;
    layout.columns = c.columns;
    EXPECT_EQ(pinflick::sheet::SheetSize(layout, c.tiles), c.size) << c.columns << " columns, " << c.tiles << " tiles";
    EXPECT_EQ(pinflick::sheet::TileCorner(layout, c.index), c.corner) << c.columns << " columns, tile " << c.index;
  }
}

TEST(Sheet, EachTileShowsItsPictureUnderItsNumberAndBallsAndAFailedOneSaysSo) {
  pinflick::sheet::SheetLayout layout;
  layout.columns = 2;
  layout.tileWidth = 90;
  layout.tileHeight = 160;
  const Rgba red{220, 40, 40, 255}, blue{40, 60, 220, 255};
  // The pictures already have the tile's size, so their flat colours can be compared exactly. The
  // level numbers differ from the tiles' places, which shows that the caption comes from the tile
  // and not from its index.
  std::vector<pinflick::sheet::Tile> tiles = {
      {1, 1, Image(90, 160, red), ""},
      {88, 5, Image(90, 160, blue), ""},
      {3, 2, std::nullopt, "it crashed"},
  };
  const Image sheet = pinflick::sheet::ComposeSheet(tiles, layout, GameFont(), "Pinflick levels 1-3");
  ASSERT_EQ(std::pair(sheet.width(), sheet.height()), pinflick::sheet::SheetSize(layout, tiles.size()));

  const auto picture = [&](size_t i, int dx, int dy) {
    // Offsets count from the picture's own top left, so the caption's height is added to the
    // tile's corner.
    const auto [x, y] = pinflick::sheet::TileCorner(layout, i);
    return sheet.At(x + dx, y + layout.caption + dy);
  };
  EXPECT_EQ(picture(0, 45, 80), red);
  EXPECT_EQ(picture(1, 45, 80), blue);
  EXPECT_EQ(picture(2, 6, 150), palette::kLocked) << "a level that did not draw gets a grey tile";
  EXPECT_NE(picture(0, 0, 0), red) << "the picture's corners are rounded off";
  const auto [gapX, gapY] = pinflick::sheet::TileCorner(layout, 1);
  // Half a gap to the left of tile 1 is the middle of the strip between tiles 0 and 1, and 100
  // rows down is level with their pictures.
  EXPECT_EQ(sheet.At(gapX - layout.gap / 2, gapY + 100), palette::kInk) << "tiles stand apart on the background";

  // The caption: the number on the left half, the balls on the right.
  const auto caption = [&](size_t i, bool leftHalf, auto keep) {
    const auto [x, y] = pinflick::sheet::TileCorner(layout, i);
    // With tiles 90 wide, the left half is columns 0 to 44 and the right half 45 to 89, so the
    // number and the balls are counted apart.
    const int half = layout.tileWidth / 2;
    return CountPixels(sheet, leftHalf ? x : x + half, y, leftHalf ? x + half : x + layout.tileWidth,
                       y + layout.caption, keep);
  };
  const auto white = [](Rgba p) { return Brightness(p) > 200; };
  const int one = caption(0, true, white), eightyEight = caption(1, true, white);
  EXPECT_GT(one, 20) << "the level number is drawn";
  EXPECT_GT(eightyEight, one * 2) << "\"88\" covers far more than \"1\"";
  EXPECT_GT(caption(0, false, [](Rgba p) { return Brightness(p) > 120; }), 20) << "the balls are drawn";
  EXPECT_GT(caption(2, true, [](Rgba p) { return Distance(p, palette::kDanger) < 40; }), 20)
      << "a failed level's number is in the danger colour";
}

// An empty `range` means the text must be refused.
struct RangeCase {
  const char* text;
  std::optional<std::pair<int, int>> range;
};

TEST(Sheet, LevelRangesAreWithinTheList) {
  const RangeCase cases[] = {
      {"1-91", std::pair{1, 91}}, {"5", std::pair{5, 5}}, {"10-12", std::pair{10, 12}}, {"0-3", std::nullopt},
      {"3-2", std::nullopt},      {"1-92", std::nullopt}, {"92", std::nullopt},         {"a-b", std::nullopt},
      {"1-", std::nullopt},       {"-3", std::nullopt},   {"", std::nullopt},           {"1-2-3", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(pinflick::sheet::ParseLevelRange(c.text, 91, &error), c.range) << "\"" << c.text << "\"";
    // A message must be given exactly when the range is refused, so callers may rely on either
    // sign.
    EXPECT_EQ(error.empty(), c.range.has_value()) << "\"" << c.text << "\"";
  }
}

// A content folder with just a level list: two levels, the second file missing.
fs::path ListOnlyContent(const fs::path& root) {
  // The json library turns a list made up of pairs that start with a string into an object, and
  // other lists into arrays. The extra braces keep "objects", "children" and "components" arrays
  // even with one entry. The TemplateManager sits under World, so a reader has to search below the
  // top level.
  const json scene = {
      {"name", "game"},
      {"objects",
       {{{"name", "World"},
         {"children",
          {{{"name", "TemplateManager"},
            {"components", {{{"type", "TemplateManager"}, {"levelTemplates", {"Levels/001", "Levels/002"}}}}}}}}}}}};
  WriteFile(root / "scenes/game.json", scene.dump());
  // Just the first listed level gets a file. Tests rely on 002.json being absent, and on the
  // folder holding no build settings.
  WriteFile(root / "templates/Levels/001.json",
            json{{"name", "Level_001"}, {"components", {{{"type", "LevelConfig"}, {"mBallNums", 4}}}}}.dump());
  return root;
}

// Levels are numbered from 1 by their place in the list, and each name becomes a path under
// templates with .json added. One unreadable level file does not fail the list; a scene without
// the list, or no scene at all, does.
TEST(Sheet, TheLevelListIsTheTemplateManagersWithEachLevelsBalls) {
  pf_test_support::ScratchFolder scratch("levels_pictures");
  const fs::path content = ListOnlyContent(scratch.Path() / "content");
  std::string error;
  const auto levels = pinflick::sheet::ReadLevelList(content, &error);
  ASSERT_TRUE(levels) << error;
  ASSERT_EQ(levels->size(), 2u);
  EXPECT_EQ((*levels)[0].level, 1);
  EXPECT_EQ((*levels)[0].balls, 4);
  EXPECT_EQ((*levels)[1].file, content / "templates/Levels/002.json");
  EXPECT_EQ((*levels)[1].balls, 0) << "a file that cannot be read has unknown balls";

  WriteFile(content / "scenes/game.json", R"({"name": "game", "objects": []})");
  EXPECT_FALSE(pinflick::sheet::ReadLevelList(content, &error));
  EXPECT_NE(error.find("levelTemplates"), std::string::npos) << error;
  EXPECT_FALSE(pinflick::sheet::ReadLevelList(scratch.Path() / "nowhere", &error));
  EXPECT_NE(error.find("game.json"), std::string::npos) << error;
}

TEST(Sheet, ALevelTheGameCannotPutUpGetsItsTileAndFailsTheCommandNamingIt) {
  pf_test_support::ScratchFolder scratch("levels_pictures");
  // No build settings: the game stops before it opens a window.
  pinflick::sheet::SheetOptions options;
  options.contentDir = ListOnlyContent(scratch.Path() / "content");
  options.out = scratch.Path() / "sheet.png";
  options.levels = "2";
  std::ostringstream out, err;
  // Status 1 means that a level did not draw, although the sheet was still written. A request
  // outside the list gives 2, as checked at the end.
  EXPECT_EQ(pinflick::sheet::DrawSheet(options, out, err), 1);
  EXPECT_NE(err.str().find("level 2 (002.json) did not draw: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("settings"), std::string::npos) << "the game's own message is the cause: " << err.str();
  std::string error;
  const auto sheet = pinflick::picture::ReadPng(options.out, &error);
  ASSERT_TRUE(sheet) << "the sheet is written all the same: " << error;
  pinflick::sheet::SheetLayout layout;
  // One tile with the default layout makes a sheet of 220 x 470, so the failed level still takes a
  // full tile.
  EXPECT_EQ(std::pair(sheet->width(), sheet->height()), pinflick::sheet::SheetSize(layout, 1));

  // The list has two entries, so 3 is the first number past its end.
  options.levels = "3";
  std::ostringstream out2, err2;
  EXPECT_EQ(pinflick::sheet::DrawSheet(options, out2, err2), 2);
  EXPECT_NE(err2.str().find("past the last level, 2"), std::string::npos) << err2.str();
}

}  // namespace
