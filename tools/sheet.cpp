/*
 * Turns a range of the game's levels into one PNG, with DrawSheet as the entry point that runs the
 * stages in order. It reads the level list, cuts it to the requested range, then has DrawLevels
 * fork a child per level, each leaving a picture, a state file and its messages in a folder of its
 * own. Parent and children share nothing but those files and the exit status, so the scratch
 * folder must outlive the reading of every result. A level counts as drawn only after three
 * checks: the exit status, the state at the end of the run, and a readable picture. Failures stay
 * with their tile as text, and ComposeSheet still lays out the whole grid using TileCorner and
 * SheetSize, which must agree on the geometry.
 */
#include "sheet.h"

#include "app/session.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>

namespace pinflick::sheet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using picture::Image;
using picture::Rgba;
namespace palette = picture::palette;

constexpr Rgba kBackground = palette::kInk;
constexpr float kTileRadius = 10.0f;

// Reads and parses a whole file, turning a missing file or malformed JSON into nullopt. `error`
// may be null, as BallsOf and StateProblem pass it, for callers that have their own answer to a
// failure.
std::optional<json> ReadJson(const fs::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    if (error) *error = file.string() + ": " + e.what();
    return std::nullopt;
  }
}

// The `levelTemplates` of the first TemplateManager in the tree of `node`.
const json* FindLevelTemplates(const json& node) {
  // Searches depth first, a node's own components before its descendants. The result points into
  // `node`, so the caller must keep that document alive while using the list. A child that is no
  // object falls through to nullptr.
  if (node.is_object()) {
    if (node.contains("components") && node["components"].is_array()) {
      for (const json& c : node["components"]) {
        if (c.is_object() && c.value("type", "") == "TemplateManager" && c.contains("levelTemplates"))
          return &c["levelTemplates"];
      }
    }
    for (const char* key : {"objects", "children"}) {
      if (!node.contains(key)) continue;
      for (const json& child : node[key]) {
        if (const json* found = FindLevelTemplates(child)) return found;
      }
    }
  }
  return nullptr;
}

// The ball count in the level's own file, used for the caption until StateProblem replaces it with
// the count from the run. Every failure gives 0, which DrawBallCount shows as "x?".
int BallsOf(const fs::path& levelFile) {
  const auto level = ReadJson(levelFile, nullptr);
  if (!level || !level->is_object() || !level->contains("components")) return 0;
  for (const json& c : (*level)["components"]) {
    if (c.is_object() && c.value("type", "") == "LevelConfig") {
      // A missing key yields a null value here, which fails the integer test and so gives 0. The
      // search ends at the first LevelConfig either way.
      const json& balls = c.value("mBallNums", json());
      return balls.is_number_integer() ? balls.get<int>() : 0;
    }
  }
  return 0;
}

// Accepts the text only if the number uses all of it: "7" gives 7, while "7x", " 7" and "+7" give
// nothing. A value too large for an int is refused through `ec`. A minus sign does parse, so
// callers check the range themselves.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// ---- Drawing one level in a child process -------------------------------------------------

// Where a child draws its level: its store, its picture and what it said on standard error.
struct LevelRun {
  // One folder per level keeps children that run at the same time from writing over each other's
  // files. The parent reads them only once the child has ended.
  fs::path folder;
  fs::path shot() const { return folder / "shot.png"; }
  fs::path messages() const { return folder / "stderr.txt"; }
  fs::path state() const { return folder / "state.json"; }
};

// Runs in the child: draws the level into its folder and ends the process with the run's status.
[[noreturn]] void DrawInChild(const SheetOptions& options, int level, const LevelRun& run) {
  // The streams are redirected before the game starts, so that its start-up messages are caught
  // too. If a file cannot be opened, the child keeps the stream it inherited.
  const int devNull = open("/dev/null", O_WRONLY);
  const int messages = open(run.messages().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
  if (messages >= 0) dup2(messages, STDERR_FILENO);
  // No sound device is needed for a picture; the window is SDL's offscreen one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  GameOptions game;
  game.contentDir = options.contentDir;
  game.dataDir = run.folder / "data";
  game.level = level;
  // The visual style is picked at random: a seed per level keeps each tile the same from sheet to
  // sheet while the sheet shows all the styles.
  game.seed = static_cast<uint64_t>(level);
  game.style = options.style;
  game.autostart = true;
  game.frames = options.frames;
  game.screenshot = run.shot();
  game.dumpState = run.state();
  game.quiet = true;
  game.hideInterface = true;
  // The look players with a GPU see, whatever draws the sheet.
  game.quality = engine::Quality::High;
  // Stays 1 if an exception other than SessionError ends the run, so the parent sees a failure and
  // not a clean exit.
  int status = 1;
  try {
    status = Session(game).Run();
  } catch (const SessionError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    status = e.status();
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
  }
  std::cerr.flush();
  std::fflush(nullptr);
  // _exit skips the exit handlers and static destructors copied from the parent, which must not
  // run a second time in the child. It flushes no stdio buffers either, hence the two flushes
  // before it.
  _exit(status);
}

// The last thing the child said on standard error, without the program's name: why it failed.
std::string LastMessage(const fs::path& file) {
  std::ifstream in(file);
  std::string line, last;
  // Blank lines are passed over, so a trailing empty line does not hide the message. A file that
  // cannot be opened gives an empty string.
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  // The prefixes come off in this order, once each: "pinflick: [error] no ball" becomes "no ball".
  for (std::string_view prefix : {"pinflick: ", "[error] "}) {
    if (last.rfind(prefix, 0) == 0) last.erase(0, prefix.size());
  }
  return last;
}

// Turns a waitpid status into a reason for failure. Empty means only that the process ended with
// status 0; whether the level really came up is for StateProblem to say.
std::string ExitProblem(int status, const fs::path& messages) {
  std::string said = LastMessage(messages);
  if (WIFSIGNALED(status))
    return "the game crashed (signal " + std::to_string(WTERMSIG(status)) + ")" + (said.empty() ? "" : ": " + said);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return said.empty() ? "the game ended with status " + std::to_string(WEXITSTATUS(status)) : said;
  }
  return {};
}

// A run can end well with a game scene that could not put the level up (its content is broken):
// the state at its end tells. Empty when the level was in play; its balls then go to `balls`.
std::string StateProblem(const LevelRun& run, int level, int& balls) {
  const auto state = ReadJson(run.state(), nullptr);
  if (!state || !state->is_object()) return "the game wrote no state";
  // Missing keys fall back to values that cannot pass: an empty state name, and level 0 when
  // levels count from 1. The number is compared because being in play is not enough; it must be
  // the level that was asked for.
  const bool inPlay = state->value("state", "") == "RunGame" && state->value("currentLevel", 0) == level;
  const int pins = state->value("initPins", 0);
  if (inPlay && pins > 0) {
    // `balls` is written on this path alone, and keeps the caller's value if the state has no
    // count.
    balls = state->value("ballsLeft", balls);
    return {};
  }
  const std::string said = LastMessage(run.messages());
  if (!said.empty()) return said;
  return inPlay ? "the level has no pins" : "the level did not start";
}

// Draws every level in child processes, `jobs` at a time; per level, empty or why it did not draw.
std::vector<std::string> DrawLevels(const SheetOptions& options, const std::vector<ListedLevel>& levels,
                                    const std::vector<LevelRun>& runs) {
  std::vector<std::string> problems(levels.size());
  std::map<pid_t, size_t> running;
  size_t next = 0;
  // At least one job: with 0, no child would ever start and the loop below would spin for ever.
  const size_t jobs = static_cast<size_t>(std::max(options.jobs, 1));
  while (next < levels.size() || !running.empty()) {
    // Fills the free places before waiting, so a new child starts as soon as one has ended. With 5
    // levels and 2 jobs, levels 1 and 2 start together, and level 3 starts when either is done.
    while (next < levels.size() && running.size() < jobs) {
      const size_t i = next++;
      std::error_code ec;
      fs::create_directories(runs[i].folder, ec);
      // Nothing buffered may be written twice, by the parent and again by the child.
      std::cout.flush();
      std::cerr.flush();
      std::fflush(nullptr);
      const pid_t pid = fork();
      // DrawInChild never returns, so the code below runs in the parent only.
      if (pid == 0) DrawInChild(options, levels[i].level, runs[i]);
      if (pid < 0) {
        // A failed fork uses up its level without taking a place among the running, and the loop
        // goes on to the next one.
        problems[i] = "cannot start a process to draw it";
        continue;
      }
      running[pid] = i;
    }
    // Reached with nothing running when the last forks all failed; waiting would then find no
    // child. The outer condition decides whether to go on.
    if (running.empty()) continue;
    int status = 0;
    // Waits for whichever child ends first. This also reaps children started elsewhere in the
    // process, whose pids are not in `running` and are ignored below.
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) {
      // A signal interrupted the wait and no child was reaped, so simply wait again. On other
      // errors the remaining children can no longer be followed, and their levels are marked as
      // failed.
      if (errno == EINTR) continue;
      for (const auto& [pid, i] : running) problems[i] = "lost its drawing process";
      break;
    }
    const auto it = running.find(done);
    if (it == running.end()) continue;
    // Stored by the level's index, so the results keep the order of `levels` whatever order the
    // children end in.
    problems[it->second] = ExitProblem(status, runs[it->second].messages());
    running.erase(it);
  }
  return problems;
}

// ---- Composing ------------------------------------------------------------------------------

// The balls at the right of a caption: a ball (a white disc with a highlight, as the HUD's ball
// icon reads) and "x3".
void DrawBallCount(Image& sheet, const picture::Font& font, float right, float baseline, int balls) {
  // Laid out from the right edge inwards: the text ends at `right`, then come a 6 pixel gap and
  // the ball of radius 9. The ball is centred on half the height of the capitals, so it lines up
  // with the text.
  constexpr float kSize = 24.0f;
  const std::string text = balls > 0 ? "x" + std::to_string(balls) : "x?";
  const float r = 9.0f;
  const float cx = right - font.Width(text, kSize) - 6.0f - r;
  const float cy = baseline - font.CapHeight(kSize) * 0.5f;
  sheet.FillCircle(cx, cy, r, palette::kPaper);
  // A grey disc towards the lower right, mostly covered by the next white one, leaves a crescent
  // of shade.
  sheet.FillCircle(cx + r * 0.3f, cy + r * 0.3f, r * 0.55f, picture::Hex(0xD8DEE8, 0.8f));
  sheet.FillCircle(cx - r * 0.1f, cy - r * 0.1f, r * 0.6f, palette::kPaper);
  font.Draw(sheet, text, right, baseline, {kSize, palette::kLocked, picture::Align::Right});
}

void DrawTile(Image& sheet, const Tile& tile, int x, int y, const SheetLayout& layout, const picture::Font& font) {
  const float left = static_cast<float>(x);
  const float w = static_cast<float>(layout.tileWidth), h = static_cast<float>(layout.tileHeight);
  const float caption = static_cast<float>(layout.caption);
  // The sizes follow the layout within limits: a caption of 46 gives a number size of 41.4.
  const float numberSize = std::clamp(caption * 0.9f, 16.0f, 96.0f);
  // Both texts sit on one baseline, the number's capitals centred in the band.
  const float baseline = static_cast<float>(y) + (caption - 6.0f + font.CapHeight(numberSize)) * 0.5f;
  font.Draw(sheet, std::to_string(tile.level), left + 2.0f, baseline,
            {numberSize, tile.shot ? palette::kPaper : palette::kDanger, picture::Align::Left});
  DrawBallCount(sheet, font, left + w - 2.0f, baseline, tile.balls);
  const int pictureTop = y + layout.caption;
  if (tile.shot) {
    // The picture is drawn at its own size, so it must already be tileWidth by tileHeight;
    // DrawSheet resizes it beforehand.
    sheet.DrawRounded(*tile.shot, x, pictureTop, kTileRadius);
    return;
  }
  const float top = static_cast<float>(pictureTop);
  sheet.FillRoundedRect(left, top, left + w, top + h, kTileRadius, palette::kLocked);
  // The sign and the words scale with the tile: a width of 180 gives 27, and the offsets below are
  // multiples of that.
  const float say = std::clamp(w * 0.15f, 14.0f, 40.0f);
  const float cx = left + w * 0.5f, cy = top + h * 0.5f - say * 1.6f;
  sheet.FillCircle(cx, cy, say * 0.9f, palette::kDanger);
  font.Draw(sheet, "!", cx, cy + font.CapHeight(say * 1.3f) * 0.5f,
            {say * 1.3f, palette::kPaper, picture::Align::Center});
  font.Draw(sheet, "did not", cx, top + h * 0.5f + say * 0.4f, {say, palette::kInk, picture::Align::Center});
  font.Draw(sheet, "draw", cx, top + h * 0.5f + say * 1.65f, {say, palette::kInk, picture::Align::Center});
}

// `levels` must not be empty; DrawSheet has turned an empty list away by then.
std::string RangeTitle(const std::vector<ListedLevel>& levels) {
  if (levels.size() == 1) return "Pinflick level " + std::to_string(levels.front().level);
  return "Pinflick levels " + std::to_string(levels.front().level) + "\u2013" + std::to_string(levels.back().level);
}

}  // namespace

// Fails as a whole if any entry is not a string, while an unreadable level file only leaves its
// ball count at 0.
std::optional<std::vector<ListedLevel>> ReadLevelList(const fs::path& contentDir, std::string* error) {
  const fs::path sceneFile = contentDir / "scenes/game.json";
  const auto scene = ReadJson(sceneFile, error);
  if (!scene) return std::nullopt;
  const json* list = FindLevelTemplates(*scene);
  if (!list || !list->is_array()) {
    if (error) *error = sceneFile.string() + ": no TemplateManager with a levelTemplates list";
    return std::nullopt;
  }
  std::vector<ListedLevel> levels;
  for (size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    if (!entry.is_string()) {
      if (error) *error = sceneFile.string() + ": levelTemplates[" + std::to_string(i) + "] is not a template path";
      return std::nullopt;
    }
    ListedLevel level;
    // The number is the position in the list, not anything read from the file, so reordering the
    // list renumbers the levels.
    level.level = static_cast<int>(i) + 1;
    level.file = contentDir / "templates" / (entry.get<std::string>() + ".json");
    level.balls = BallsOf(level.file);
    levels.push_back(std::move(level));
  }
  return levels;
}

std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text, int count, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<std::pair<int, int>> {
    if (error) *error = why;
    return std::nullopt;
  };
  const size_t dash = text.find('-');
  // Without a dash, `dash` is npos and substr takes the whole text, so "3" gives 3 to 3. "3-" and
  // "-5" each leave one side empty and are refused.
  const auto first = ParseInt(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : ParseInt(text.substr(dash + 1));
  if (!first || !last) return fail("--levels takes N-M or N, not \"" + std::string(text) + "\"");
  if (*first < 1 || *last < *first) return fail("--levels " + std::string(text) + " is no range of levels from 1");
  if (*last > count) {
    return fail("--levels " + std::string(text) + " goes past the last level, " + std::to_string(count));
  }
  return std::pair{*first, *last};
}

// With the default layout, index 11 is column 1 of row 1: x is 20 + 192 = 212 and y is 20 + 64 +
// 378 = 462.
std::pair<int, int> TileCorner(const SheetLayout& layout, size_t index) {
  const int columns = std::max(layout.columns, 1);
  const int column = static_cast<int>(index % static_cast<size_t>(columns));
  const int row = static_cast<int>(index / static_cast<size_t>(columns));
  return {layout.margin + column * (layout.tileWidth + layout.gap),
          layout.margin + layout.header + row * (layout.caption + layout.tileHeight + layout.gap)};
}

std::pair<int, int> SheetSize(const SheetLayout& layout, size_t tiles) {
  // No more columns than tiles, so a short range gives a narrow sheet. TileCorner need not know:
  // with fewer tiles than columns, all of them fall in its first row. No tiles count as one, which
  // keeps the size positive.
  const int columns = std::max(1, std::min(std::max(layout.columns, 1), static_cast<int>(std::max<size_t>(tiles, 1))));
  const int rows =
      static_cast<int>((std::max<size_t>(tiles, 1) + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
  return {2 * layout.margin + columns * layout.tileWidth + (columns - 1) * layout.gap,
          2 * layout.margin + layout.header + rows * (layout.caption + layout.tileHeight) + (rows - 1) * layout.gap};
}

Image ComposeSheet(const std::vector<Tile>& tiles, const SheetLayout& layout, const picture::Font& font,
                   std::string_view title) {
  const auto [width, height] = SheetSize(layout, tiles.size());
  Image sheet(width, height, kBackground);
  const float titleSize = std::clamp(static_cast<float>(layout.header) * 0.62f, 16.0f, 64.0f);
  const float baseline =
      static_cast<float>(layout.margin) + (static_cast<float>(layout.header) + font.CapHeight(titleSize)) * 0.5f - 4.0f;
  font.Draw(sheet, title, static_cast<float>(layout.margin), baseline,
            {titleSize, palette::kPaper, picture::Align::Left});
  for (size_t i = 0; i < tiles.size(); ++i) {
    const auto [x, y] = TileCorner(layout, i);
    DrawTile(sheet, tiles[i], x, y, layout, font);
  }
  return sheet;
}

// Returns 2 when the level list or the range cannot be used, and 1 when the font, the scratch
// folder, a level or the writing of the sheet fails.
int DrawSheet(const SheetOptions& options, std::ostream& out, std::ostream& err) {
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  auto all = ReadLevelList(options.contentDir, &error);
  if (!all) {
    err << "pinflick-levels: sheet: " << error << "\n";
    return 2;
  }
  if (all->empty()) {
    err << "pinflick-levels: sheet: the game's level list is empty\n";
    return 2;
  }
  std::pair<int, int> range{1, static_cast<int>(all->size())};
  if (!options.levels.empty()) {
    const auto parsed = ParseLevelRange(options.levels, static_cast<int>(all->size()), &error);
    if (!parsed) {
      err << "pinflick-levels: sheet: " << error << "\n";
      return 2;
    }
    range = *parsed;
  }
  // The range is inclusive and counts from 1: 3 to 7 copies indices 2 to 6, five levels.
  const std::vector<ListedLevel> levels(all->begin() + (range.first - 1), all->begin() + range.second);
  // Loaded before any level is drawn, so a missing font is reported at once and not after all the
  // runs.
  const picture::Font font = picture::Font::Load(options.contentDir, &error);
  if (!font.ok()) {
    err << "pinflick-levels: sheet: " << error << "\n";
    return 1;
  }

  std::string folderName = (fs::temp_directory_path() / "pinflick-sheet-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `folderName` holds the real path afterwards.
  if (!mkdtemp(folderName.data())) {
    err << "pinflick-levels: sheet: cannot make a scratch folder in " << fs::temp_directory_path() << "\n";
    return 1;
  }
  const fs::path scratch = folderName;
  std::vector<LevelRun> runs;
  for (const ListedLevel& l : levels) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", l.level);
    runs.push_back({scratch / name});
  }
  const std::vector<std::string> problems = DrawLevels(options, levels, runs);

  const SheetLayout layout{.columns = options.columns};
  std::vector<Tile> tiles;
  int failed = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The checks run from the earliest cause to the latest, each only if the ones before found
    // nothing, so the message names the first thing that went wrong.
    Tile tile{levels[i].level, levels[i].balls, std::nullopt, problems[i]};
    if (tile.error.empty()) tile.error = StateProblem(runs[i], tile.level, tile.balls);
    if (tile.error.empty()) {
      // The tile's own `error` takes the message, so the check below also covers a picture that
      // could not be read.
      auto shot = picture::ReadPng(runs[i].shot(), &tile.error);
      if (shot) tile.shot = shot->Resized(layout.tileWidth, layout.tileHeight);
    }
    if (!tile.error.empty()) {
      ++failed;
      err << "pinflick-levels: sheet: level " << tile.level << " (" << levels[i].file.filename().string()
          << ") did not draw: " << tile.error << "\n";
    }
    tiles.push_back(std::move(tile));
  }
  std::error_code ec;
  // All pictures are in memory by now. The error code is ignored: a folder that cannot be removed
  // does not spoil the sheet.
  fs::remove_all(scratch, ec);

  const std::string title = RangeTitle(levels) + (options.style.empty() ? "" : ", " + options.style + " style");
  // The sheet is written even when levels failed, with panels in their places; the exit status
  // still reports them.
  if (!picture::WritePng(ComposeSheet(tiles, layout, font, title), options.out, &error)) {
    err << "pinflick-levels: sheet: " << error << "\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char summary[160];
  std::snprintf(summary, sizeof summary, "%zu level%s in %.1f s", levels.size(), levels.size() == 1 ? "" : "s",
                seconds);
  out << options.out.string() << ": " << summary;
  if (failed > 0) out << ", " << failed << " did not draw";
  out << "\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace pinflick::sheet
