// The contact sheet: every level of the game's list as the player first sees it from above, drawn
// offscreen by the real game, shrunk to a tile and numbered, all in one picture.
//
// Each level is drawn by its own forked child process running the game in-process (autostart on
// that level, interface hidden, a few frames so the camera settles over the level), so levels draw
// in parallel and a level that crashes the game takes only its own tile down.
#pragma once

#include "picture.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pinflick::sheet {

// One level of the game's list: its number (its place in the list, from 1), file and balls.
struct ListedLevel {
  int level = 0;
  std::filesystem::path file;
  int balls = 0;  // 0: unknown (the file could not be read)
};

// The levels of the TemplateManager's `levelTemplates` in scenes/game.json, in order. Nothing,
// with a message, when the list cannot be read; a level file that cannot be read is listed with
// 0 balls (drawing it will say what is wrong).
std::optional<std::vector<ListedLevel>> ReadLevelList(const std::filesystem::path& contentDir, std::string* error);

// "N-M" or "N" (levels N to M, from 1) within `count` levels; nothing, with a message, otherwise.
std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text, int count, std::string* error);

// One tile of the sheet: a level's picture at tile size, or why it has none.
struct Tile {
  int level = 0;
  int balls = 0;
  std::optional<picture::Image> shot;
  std::string error;
};

// A tile is a caption band (the level's number and balls) over the level's picture.
struct SheetLayout {
  int columns = 10;
  int tileWidth = 180;  // the picture's size
  int tileHeight = 320;
  int caption = 46;
  int gap = 12;
  int margin = 20;
  int header = 64;  // the title's band above the tiles
};

// The top left corner of the `index`-th tile's caption (from 0), row by row; its picture is
// `caption` pixels below.
std::pair<int, int> TileCorner(const SheetLayout& layout, size_t index);
// The size of a sheet of `tiles` tiles.
std::pair<int, int> SheetSize(const SheetLayout& layout, size_t tiles);

// Draws the sheet: the title, then each tile: its caption with the level number large on the left
// and the balls smaller on the right, over its picture (or, for a level that did not draw, a grey
// panel that says so).
picture::Image ComposeSheet(const std::vector<Tile>& tiles, const SheetLayout& layout, const picture::Font& font,
                            std::string_view title);

struct SheetOptions {
  std::filesystem::path contentDir;
  std::filesystem::path out;
  std::string levels;  // "N-M"; empty: every level
  int columns = 10;
  int jobs = 1;       // child processes drawing at once
  int frames = 45;    // frames of the game scene before the picture: the level started, the camera settled
  std::string style;  // every level in this visual style (as pinflick --style); empty: each its own
};

// Draws the sheet of the options' levels and writes it to `out`. Each level that did not draw is
// named on `err` with the cause. Returns the exit status: 0 when every level drew and the sheet
// was written.
// It forks and reaps any child that ends: the calling process must have no children of its own
// running meanwhile, and must not yet have opened a window or GL context.
int DrawSheet(const SheetOptions& options, std::ostream& out, std::ostream& err);

}  // namespace pinflick::sheet
