// The difficulty chart: one bar per level of the share of tries in which the level's plan, every
// pull aimed by a thumb, still wins (replayed), coloured by the level's balls; a dot for its least
// forgiving pull aimed alone; the replayed share's trend; breathers shaded. Drawn in software from
// the solver's JSON report.
#pragma once

#include "picture.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pinflick::chart {

// What the chart shows of one level of the report.
struct ChartLevel {
  int level = 0;
  int balls = 0;
  double replayed = 0;          // 0..1
  std::optional<double> alone;  // 0..1, the least of the plan's pulls; only for a level with a winning plan
  bool proven = true;           // a win was found (and the level could be played)
  bool breather = false;
};

// The levels of a report {"levels": [{"level", "balls", "replayed", "alone": [...], "proven",
// "error", "breather", ...}, ...]}, sorted by level. Nothing, with a message naming the entry, when the text
// is no such report.
std::optional<std::vector<ChartLevel>> ParseReport(std::string_view text, std::string* error);

// The bar colour of a level with this many balls (1..5; more reads as 5, none as the locked grey).
picture::Rgba BallsColour(int balls);

// Where everything goes, in pixels (y down). One slot per level from the first to the last level
// of the report; a bar of replayed share s fills [BarLeft, BarRight) x [BarTop(s), plotBottom), at least
// kMinBarHeight tall so that a level no random shot wins still shows its balls.
inline constexpr int kMinBarHeight = 2;
struct ChartLayout {
  int width = 0, height = 0;
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;  // 100 % at plotTop, 0 % at plotBottom
  int firstLevel = 1, lastLevel = 1;

  float Slot() const;
  float Centre(int level) const;
  int BarLeft(int level) const;
  int BarRight(int level) const;
  int BarTop(double share) const;
  int ShareRow(double share) const;  // the pixel row whose top edge is at this share
  float ShareY(double share) const;  // ... unrounded
};

ChartLayout LayOutChart(const std::vector<ChartLevel>& levels, int width = 1600, int height = 500);

picture::Image DrawChart(const std::vector<ChartLevel>& levels, const ChartLayout& layout, const picture::Font& font);

// Reads the report, draws the chart and writes it to `out`. Returns the exit status.
int DrawChartFile(const std::filesystem::path& report, const std::filesystem::path& out,
                  const std::filesystem::path& contentDir, std::ostream& log, std::ostream& err);

}  // namespace pinflick::chart
