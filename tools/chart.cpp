/*
 * Turns the solver's JSON report into a PNG bar chart. The text is parsed into one record per
 * level, sorted by level, and a layout is computed from the lowest and highest level and the
 * picture's size. The drawing helpers then paint onto one shared image, taking their level and
 * share positions from that layout, so bars, dots, trend and axes line up. Paint order matters,
 * because later shapes cover earlier ones. A report that cannot be parsed stops the run before
 * anything is drawn or written.
 */
#include "chart.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace pinflick::chart {
namespace {

using nlohmann::json;
using picture::Align;
using picture::Image;
using picture::Rgba;
namespace palette = picture::palette;

// Room around the plot for the title and legend (top), the share axis (left) and the level axis
// (bottom), in pixels.
constexpr int kLeft = 78;
constexpr int kRight = 28;
constexpr int kTop = 108;
constexpr int kBottom = 62;
constexpr float kBarShare = 0.72f;  // of a level's slot; the rest is the gap between bars
// The cap takes over once a slot is wider than about 55.6 pixels. At the default width of 1600 the
// plot is 1494 pixels wide, so it applies to a span of 26 levels or fewer.
constexpr float kMaxBarWidth = 40.0f;

constexpr Rgba kBackground = palette::kPaper;
constexpr Rgba kPlotBackground = picture::Hex(0xF3F6FA);
constexpr Rgba kGrid = picture::Hex(0x1E2A3A, 0.12f);
constexpr Rgba kAxisText = picture::Hex(0x1E2A3A, 0.72f);
constexpr Rgba kAimed = picture::Hex(0x1E2A3A, 0.85f);
constexpr Rgba kTrend = picture::Hex(0xE0457B, 0.9f);
constexpr Rgba kBreather = picture::Hex(0x3CCB6A, 0.16f);
constexpr int kTrendLevels = 7;  // the replayed share's trend: its mean over this many levels around each

std::string Percent(int value) { return std::to_string(value) + " %"; }

// The value must already be known to be a number, since get<double> throws on other types. Shares
// outside 0..1 are pulled to the nearer end.
double Share(const json& value) { return std::clamp(value.get<double>(), 0.0, 1.0); }

// One legend entry: its mark drawn at (x, y) (the text's baseline), then its label; returns
// where the next entry starts.
template <typename Mark>
float LegendEntry(Image& image, const picture::Font& font, float x, float baseline, std::string_view label, Mark mark) {
  constexpr float kSize = 18.0f;
  // y runs down, so half a capital's height above the baseline is the middle of the text, where
  // marks are centred.
  const float mid = baseline - font.CapHeight(kSize) * 0.5f;
  // The mark draws itself from x rightwards and returns the width it took; the label and the next
  // entry are placed from that width.
  const float markWidth = mark(x, mid);
  font.Draw(image, label, x + markWidth + 8.0f, baseline, {kSize, palette::kInk, Align::Left});
  return x + markWidth + 8.0f + font.Width(label, kSize) + 26.0f;
}

// The larger paper-coloured disc leaves a 1.5 pixel rim around the dark one, which keeps the dot
// readable on top of a bar of whatever colour.
void DrawAimedDot(Image& image, float x, float y) {
  image.FillCircle(x, y, 5.0f, palette::kPaper);
  image.FillCircle(x, y, 3.5f, kAimed);
}

void DrawUnprovenMark(Image& image, float x, float y) { image.FillCircle(x, y, 4.5f, palette::kDanger); }

void DrawTitle(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l, const picture::Font& font) {
  font.Draw(image, "Pinflick: how often a thumb wins each level", static_cast<float>(l.plotLeft), 46.0f,
            {30.0f, palette::kInk, Align::Left});
  const auto proven = std::count_if(levels.begin(), levels.end(), [](const ChartLevel& c) { return c.proven; });
  const std::string counts = std::to_string(levels.size()) + (levels.size() == 1 ? " level, " : " levels, ") +
                             std::to_string(proven) + " proven winnable";
  font.Draw(image, counts, static_cast<float>(l.plotRight), 46.0f, {18.0f, kAxisText, Align::Right});
}

void DrawLegend(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l, const picture::Font& font) {
  const float baseline = 84.0f;
  float x = static_cast<float>(l.plotLeft);
  const std::string_view bars = "the plan, every pull aimed, wins:";
  font.Draw(image, bars, x, baseline, {18.0f, palette::kInk, Align::Left});
  x += font.Width(bars, 18.0f) + 12.0f;
  // Five entries cover the bar colours of all levels with balls, because BallsColour gives more
  // than five balls the colour of five.
  for (int balls = 1; balls <= 5; ++balls) {
    const std::string label = std::to_string(balls) + (balls == 1 ? " ball" : " balls");
    x = LegendEntry(image, font, x, baseline, label, [&](float at, float mid) {
      image.FillRoundedRect(at, mid - 7.0f, at + 14.0f, mid + 7.0f, 3.0f, BallsColour(balls));
      return 14.0f;
    });
  }
  x = LegendEntry(image, font, x + 10.0f, baseline, "its least forgiving pull alone", [&](float at, float mid) {
    DrawAimedDot(image, at + 5.0f, mid);
    return 10.0f;
  });
  x = LegendEntry(image, font, x, baseline, "trend", [&](float at, float mid) {
    image.DrawLine(at, mid, at + 30.0f, mid, 3.0f, kTrend);
    return 30.0f;
  });
  x = LegendEntry(image, font, x, baseline, "breather", [&](float at, float mid) {
    image.FillRect(at, mid - 9.0f, at + 14.0f, mid + 9.0f, kBreather);
    return 14.0f;
  });
  // Shown only when some level needs it. It comes last, so the position it returns is not used.
  if (std::any_of(levels.begin(), levels.end(), [](const ChartLevel& c) { return !c.proven; })) {
    LegendEntry(image, font, x + 10.0f, baseline, "not proven winnable", [&](float at, float mid) {
      DrawUnprovenMark(image, at + 5.0f, mid);
      return 10.0f;
    });
  }
}

void DrawShareAxis(Image& image, const ChartLayout& l, const picture::Font& font) {
  // Lines at 0, 25, 50, 75 and 100. Dividing by 100.0 keeps the fraction; an integer division
  // would put every line but the last at 0.
  for (int percent = 0; percent <= 100; percent += 25) {
    const float y = static_cast<float>(l.ShareRow(percent / 100.0));
    image.FillRect(static_cast<float>(l.plotLeft), y, static_cast<float>(l.plotRight), y + 1.0f, kGrid);
    image.FillRect(static_cast<float>(l.plotLeft) - 6.0f, y, static_cast<float>(l.plotLeft), y + 1.0f, kAxisText);
    font.Draw(image, Percent(percent), static_cast<float>(l.plotLeft) - 10.0f, y + font.CapHeight(16.0f) * 0.5f,
              {16.0f, kAxisText, Align::Right});
  }
}

// Labels thin out as slots narrow. With the default plot of 1494 pixels, up to 49 levels are all
// labelled (slots of 30.5 pixels), up to 169 get every fifth label, and longer spans every tenth.
void DrawLevelAxis(Image& image, const ChartLayout& l, const picture::Font& font) {
  const float bottom = static_cast<float>(l.plotBottom);
  image.FillRect(static_cast<float>(l.plotLeft), bottom, static_cast<float>(l.plotRight), bottom + 2.0f, palette::kInk);
  // Every level, or every fifth, while the labels have room, else every tenth; the first level
  // always.
  const int step = l.Slot() >= 30.0f ? 1 : l.Slot() * 5.0f >= 44.0f ? 5 : 10;
  // The 40 pixels leave room for the marks of unproven levels, which sit 17 pixels below the plot,
  // between the ticks and the labels.
  const float labelBaseline = bottom + 40.0f;
  // With a step of 5, a first level of 3 goes unlabelled because 5 is only 2 away, while a first
  // level of 2 is labelled, being 3 away from 5.
  for (int level = l.firstLevel; level <= l.lastLevel; ++level) {
    const bool first = level == l.firstLevel;
    if (level % step != 0 && !first) continue;
    // The first level's label keeps clear of the next labelled one.
    if (first && level % step != 0 && (level / step + 1) * step - level < 3) continue;
    const float x = l.Centre(level);
    image.FillRect(x - 0.5f, bottom + 2.0f, x + 0.5f, bottom + 8.0f, palette::kInk);
    font.Draw(image, std::to_string(level), x, labelBaseline, {16.0f, kAxisText, Align::Center});
  }
  font.Draw(image, "level", static_cast<float>(l.plotLeft) - 10.0f, labelBaseline, {16.0f, kAxisText, Align::Right});
}

// A breather's whole slot is shaded, behind the grid and the bars.
void DrawBreathers(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l) {
  for (const ChartLevel& c : levels) {
    if (!c.breather) continue;
    // Half a slot to each side makes the bands of neighbouring breathers meet without a gap.
    const float half = l.Slot() * 0.5f;
    image.FillRect(l.Centre(c.level) - half, static_cast<float>(l.plotTop), l.Centre(c.level) + half,
                   static_cast<float>(l.plotBottom), kBreather);
  }
}

void DrawBars(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l) {
  for (const ChartLevel& c : levels) {
    // An unproven level arrives with a replayed share of 0, so it shows only the minimum stub in
    // its balls' colour, with the mark below the axis.
    const int top = l.BarTop(c.replayed);
    image.FillRect(static_cast<float>(l.BarLeft(c.level)), static_cast<float>(top),
                   static_cast<float>(l.BarRight(c.level)), static_cast<float>(l.plotBottom), BallsColour(c.balls));
    if (!c.proven) DrawUnprovenMark(image, l.Centre(c.level), static_cast<float>(l.plotBottom) + 17.0f);
  }
}

// The replayed share's trend, behind the bars: its mean over the levels around each.
void DrawTrend(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l) {
  std::vector<std::pair<int, double>> points;
  for (const ChartLevel& c : levels) points.push_back({c.level, c.replayed});
  const float width = std::clamp(l.Slot() * 0.3f, 2.0f, 4.0f);
  // Empty until the first point is placed, so a report of one level draws no trend. Levels absent
  // from the report are bridged by a straight line between their neighbours.
  std::optional<std::pair<float, float>> last;
  for (const auto& [level, share] : points) {
    double sum = 0;
    int n = 0;
    for (const auto& [other, d] : points) {
      // 7 / 2 is 3 in integers, so level 10 averages those of levels 7 to 13 that the report has.
      // Near the ends fewer levels count. A level is always within reach of itself, so n is at
      // least 1 at the division below. Unproven levels pull the mean down with their 0.
      if (std::abs(other - level) <= kTrendLevels / 2) {
        sum += d;
        ++n;
      }
    }
    const std::pair<float, float> at{l.Centre(level), l.ShareY(sum / n)};
    if (last) image.DrawLine(last->first, last->second, at.first, at.second, width, kTrend);
    last = at;
  }
}

void DrawAlone(Image& image, const std::vector<ChartLevel>& levels, const ChartLayout& l) {
  for (const ChartLevel& c : levels) {
    // The share is unset for an unproven level and for one whose list of alone shares is missing
    // or empty; such a level gets no dot.
    if (c.alone) DrawAimedDot(image, l.Centre(c.level), l.ShareY(*c.alone));
  }
}

}  // namespace

// The first bad entry rejects the whole report: nothing is returned and the reason goes to
// `error`, which may be null. On success `error` is left as it was.
std::optional<std::vector<ChartLevel>> ParseReport(std::string_view text, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<std::vector<ChartLevel>> {
    if (error) *error = why;
    return std::nullopt;
  };
  json report;
  try {
    report = json::parse(text);
  } catch (const json::exception& e) {
    return fail(std::string("not JSON: ") + e.what());
  }
  // The order of the tests matters: the key is looked up only in an object, and indexed only once
  // it is known to exist.
  if (!report.is_object() || !report.contains("levels") || !report["levels"].is_array()) {
    return fail("no \"levels\" list: not a report of the solver's");
  }
  std::vector<ChartLevel> levels;
  std::set<int> seen;
  const json& list = report["levels"];
  for (size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    // Entries are named by their zero-based place in the list until the level number is known;
    // after that, messages give both.
    const std::string where = "levels[" + std::to_string(i) + "]";
    if (!entry.is_object()) return fail(where + " is not an object");
    if (!entry.contains("level") || !entry["level"].is_number_integer() || entry["level"].get<int>() < 1) {
      return fail(where + " has no level number");
    }
    ChartLevel c;
    c.level = entry["level"].get<int>();
    const std::string name = where + " (level " + std::to_string(c.level) + ")";
    // Each level has one slot in the chart, so a second entry for it would be drawn over the
    // first.
    if (!seen.insert(c.level).second) return fail(name + " repeats a level");
    if (!entry.contains("replayed") || !entry["replayed"].is_number()) return fail(name + " has no replayed share");
    c.replayed = Share(entry["replayed"]);
    // Without a whole number here the count stays 0, which BallsColour shows as the locked grey.
    if (entry.contains("balls") && entry["balls"].is_number_integer()) c.balls = entry["balls"].get<int>();
    // Only a non-empty error string counts as a failure; a null or empty one does not.
    const bool failed =
        entry.contains("error") && entry["error"].is_string() && !entry["error"].get<std::string>().empty();
    // A report without the \"proven\" key counts as proven, unless the entry carries an error.
    c.proven = !failed && entry.value("proven", true);
    // The report's own share is dropped here, so that a level without a known win never shows a
    // tall bar or lifts the trend.
    if (!c.proven) c.replayed = 0;
    if (c.proven && entry.contains("alone") && entry["alone"].is_array()) {
      for (const json& a : entry["alone"]) {
        if (!a.is_number()) return fail(name + " has an alone share that is not a number");
        // Keeps the least share. Starting from 1.0 works because Share never exceeds it: 0.8,
        // 0.35, 0.6 leaves 0.35. An empty list leaves the value unset, which is different from 0.
        c.alone = std::min(c.alone.value_or(1.0), Share(a));
      }
    }
    c.breather = entry.contains("breather") && entry["breather"].is_boolean() && entry["breather"].get<bool>();
    levels.push_back(c);
  }
  if (levels.empty()) return fail("the report has no levels");
  // DrawTrend joins the levels in list order, so without the sort its line could run back and
  // forth.
  std::sort(levels.begin(), levels.end(), [](const ChartLevel& a, const ChartLevel& b) { return a.level < b.level; });
  return levels;
}

Rgba BallsColour(int balls) {
  // Seven balls read as 5, while 0 or a negative count falls through to the default.
  switch (std::min(balls, 5)) {
    case 1:
      return palette::kSuccess;
    case 2:
      return palette::kSecondary;
    case 3:
      return palette::kVideo;
    case 4:
      return palette::kPrimary;
    case 5:
      return palette::kGold;
    default:
      return palette::kLocked;
  }
}

// Levels missing inside the range keep an empty slot, since the width is shared by the span and
// not by the number of entries. Levels 1 to 50 on the default plot get 1494 / 50 = 29.88 pixels
// each. The lower bound of 1 prevents a division by zero when lastLevel lies below firstLevel.
float ChartLayout::Slot() const {
  return static_cast<float>(plotRight - plotLeft) / static_cast<float>(std::max(lastLevel - firstLevel + 1, 1));
}

float ChartLayout::Centre(int level) const {
  return static_cast<float>(plotLeft) + Slot() * (static_cast<float>(level - firstLevel) + 0.5f);
}

// For level 1 of 50 at the default width the centre is 92.94 and the bar 21.5 wide, so the left
// edge rounds to 82 and the right edge to 104.
int ChartLayout::BarLeft(int level) const {
  return static_cast<int>(std::lround(Centre(level) - std::min(Slot() * kBarShare, kMaxBarWidth) * 0.5f));
}

int ChartLayout::BarRight(int level) const {
  // In very narrow slots both edges can round to the same pixel; the bar then still gets one
  // column.
  return std::max(static_cast<int>(std::lround(Centre(level) + std::min(Slot() * kBarShare, kMaxBarWidth) * 0.5f)),
                  BarLeft(level) + 1);
}

// With the default height the plot runs from 108 to 438, so a share of 0.5 lies 165 pixels above
// the bottom, at row 273.
int ChartLayout::ShareRow(double share) const {
  return plotBottom -
         static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * static_cast<double>(plotBottom - plotTop)));
}

// y runs down, so the smaller row is the taller bar: a share of 0 gives 436 instead of 438.
int ChartLayout::BarTop(double share) const { return std::min(ShareRow(share), plotBottom - kMinBarHeight); }

float ChartLayout::ShareY(double share) const {
  return static_cast<float>(plotBottom) -
         static_cast<float>(std::clamp(share, 0.0, 1.0)) * static_cast<float>(plotBottom - plotTop);
}

// However small the requested size, the plot keeps at least one pixel each way, so plotRight stays
// above plotLeft and plotBottom above plotTop. An empty list keeps the default range of level 1 to
// 1.
ChartLayout LayOutChart(const std::vector<ChartLevel>& levels, int width, int height) {
  ChartLayout l;
  l.width = width;
  l.height = height;
  l.plotLeft = kLeft;
  l.plotRight = std::max(width - kRight, kLeft + 1);
  l.plotTop = kTop;
  l.plotBottom = std::max(height - kBottom, kTop + 1);
  if (!levels.empty()) {
    const auto [lo, hi] = std::minmax_element(
        levels.begin(), levels.end(), [](const ChartLevel& a, const ChartLevel& b) { return a.level < b.level; });
    l.firstLevel = lo->level;
    l.lastLevel = hi->level;
  }
  return l;
}

// The layout must come from the same levels, or bars land outside the plot. Breathers go down
// first, under the grid; the trend precedes the bars, which cover it; the dots come last so that
// no bar hides them.
Image DrawChart(const std::vector<ChartLevel>& levels, const ChartLayout& layout, const picture::Font& font) {
  Image image(layout.width, layout.height, kBackground);
  image.FillRect(static_cast<float>(layout.plotLeft), static_cast<float>(layout.plotTop),
                 static_cast<float>(layout.plotRight), static_cast<float>(layout.plotBottom), kPlotBackground);
  DrawBreathers(image, levels, layout);
  DrawTitle(image, levels, layout, font);
  DrawLegend(image, levels, layout, font);
  DrawShareAxis(image, layout, font);
  DrawTrend(image, levels, layout);
  DrawBars(image, levels, layout);
  DrawLevelAxis(image, layout, font);
  DrawAlone(image, levels, layout);
  return image;
}

// Each failure writes one line to `err` and returns 1. The output is touched only after the report
// has been parsed and the font loaded, so a bad report leaves an earlier picture in place.
int DrawChartFile(const std::filesystem::path& report, const std::filesystem::path& out,
                  const std::filesystem::path& contentDir, std::ostream& log, std::ostream& err) {
  std::ifstream in(report);
  if (!in) {
    err << "pinflick-levels: chart: cannot read " << report.string() << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const auto levels = ParseReport(text.str(), &error);
  if (!levels) {
    err << "pinflick-levels: chart: " << report.string() << ": " << error << "\n";
    return 1;
  }
  const picture::Font font = picture::Font::Load(contentDir, &error);
  if (!font.ok()) {
    err << "pinflick-levels: chart: " << error << "\n";
    return 1;
  }
  if (!picture::WritePng(DrawChart(*levels, LayOutChart(*levels), font), out, &error)) {
    err << "pinflick-levels: chart: " << error << "\n";
    return 1;
  }
  log << out.string() << ": " << levels->size() << (levels->size() == 1 ? " level\n" : " levels\n");
  return 0;
}

}  // namespace pinflick::chart
