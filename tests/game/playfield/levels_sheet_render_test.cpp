// The contact sheet drawn by the real game offscreen: two levels, each in its own process, tiled
// under their captions.
#include "picture.h"
#include "scratch_folder.h"
#include "sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using pinflick::picture::Rgba;

TEST(SheetRender, TwoLevelsDrawnOffscreenFillTheirTilesWithTheScene) {
  pf_test_support::ScratchFolder scratch("levels_sheet_render");
  pinflick::sheet::SheetOptions options;
  options.contentDir = PF_TEST_CONTENT_DIR;
  options.out = scratch.Path() / "sheet.png";
  options.levels = "1-2";
  options.jobs = 2;
  std::ostringstream out, err;
  ASSERT_EQ(pinflick::sheet::DrawSheet(options, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 levels"), std::string::npos) << out.str();

  std::string error;
  const auto sheet = pinflick::picture::ReadPng(options.out, &error);
  ASSERT_TRUE(sheet) << error;
  const pinflick::sheet::SheetLayout layout;
  ASSERT_EQ(std::pair(sheet->width(), sheet->height()), pinflick::sheet::SheetSize(layout, 2));
  for (size_t i = 0; i < 2; ++i) {
    const auto [x, y] = pinflick::sheet::TileCorner(layout, i);
    // A lit, shaded lane with its sky: many colours, none of them the grey of a failed tile.
    std::set<uint32_t> colours;
    int locked = 0;
    for (int py = 0; py < layout.tileHeight; py += 2) {
      for (int px = 0; px < layout.tileWidth; px += 2) {
        const Rgba c = sheet->At(x + px, y + layout.caption + py);
        colours.insert((uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
        locked += c == pinflick::picture::palette::kLocked ? 1 : 0;
      }
    }
    EXPECT_GT(colours.size(), 200u) << "tile " << i;
    EXPECT_LT(locked, 100) << "tile " << i;
    // The interface is left out: where the HUD writes "level N" (white, outlined in ink, centred
    // near the top) the sky shows through.
    int text = 0;
    for (int py = 8; py < 28; ++py) {
      for (int px = layout.tileWidth / 3; px < layout.tileWidth * 2 / 3; ++px) {
        const Rgba c = sheet->At(x + px, y + layout.caption + py);
        text += std::min({c.r, c.g, c.b}) > 235 || std::max({c.r, c.g, c.b}) < 70 ? 1 : 0;
      }
    }
    EXPECT_EQ(text, 0) << "tile " << i;
  }
}

}  // namespace
