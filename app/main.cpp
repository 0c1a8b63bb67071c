// pinflick: the game, and its support commands.
//   pinflick [--data-dir DIR] [--seed N] [--level N] [--autostart] [--headless] [--frames N]
//            [--script FILE] [--dump-state FILE.json] [--live-state FILE.json] [--quit-after S]
//            [--ads MODE] [--style NAME] [--window WIDTHxHEIGHT] [--quality TIER] [--profile]
//   pinflick prefs dump [--data-dir DIR]
//   pinflick prefs set KEY VALUE [--int] [--data-dir DIR]
#include "app/game_app.h"
#include "app/prefs_command.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <tuple>
#include <utility>
#include <pwd.h>
#include <unistd.h>

namespace {

// Finds the folder of the running binary through the kernel's link to it, so the answer does not
// depend on the working folder or on how the command was typed. When the link cannot be read, the
// working folder stands in.
std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// Three places in order: PINFLICK_CONTENT as it stands, without a look at whether the folder
// exists, then `content` beside the binary, then the path fixed at build time.
std::filesystem::path DefaultContentDir() {
  if (const char* env = std::getenv("PINFLICK_CONTENT")) return env;
  const auto beside = ExecutableDir() / "content";
  if (std::filesystem::is_directory(beside)) return beside;
  return PF_SOURCE_CONTENT_DIR;
}

// The player's data folder without --data-dir, by the XDG rule: $XDG_DATA_HOME/pinflick when that
// is an absolute path (a relative one is ignored, as the rule says), else ~/.local/share/pinflick.
// The home folder is $HOME when it is absolute, else the one the user database gives the user.
// Nothing when there is no home either: the caller asks for --data-dir.
std::optional<std::filesystem::path> DefaultDataDir() {
  // getenv gives null for an unset variable, hence the null test first. An empty value fails the
  // second test, so it counts as unset.
  const auto absolute = [](const char* dir) { return dir && *dir == '/'; };
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolute(xdg)) return std::filesystem::path(xdg) / "pinflick";
  const char* home = std::getenv("HOME");
  if (!absolute(home)) {
    // The entry belongs to the C library and a later lookup may overwrite it; the path returned
    // below is a copy. A user without an entry gives null, which `absolute` turns down.
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!absolute(home)) return std::nullopt;
  return std::filesystem::path(home) / ".local/share/pinflick";
}

// "540x960" as (540, 960); nothing for anything else, or a side outside 64..8192 pixels.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  // The number must fill its whole range: in "540x960x2" the second side stops at the second x and
  // is refused. "x960" gives an empty first range, which from_chars reports as an error, and
  // "-100" parses but falls below 64.
  auto side = [](const char* first, const char* last) -> std::optional<int> {
    int v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || v < 64 || v > 8192) return std::nullopt;
    return v;
  };
  const auto w = side(text.data(), text.data() + x);
  const auto h = side(text.data() + x + 1, text.data() + text.size());
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// Validators whose messages CLI11 prefixes with the flag's name.
std::string NotEmpty(const std::string& text) { return text.empty() ? "expected a name, not an empty one" : ""; }

// A whole number from 0 to 2^64-1, in decimal; "-1" and "18446744073709551616" do not wrap.
std::string SeedValue(const std::string& text) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // An empty result tells CLI11 that the text is accepted. The `end` test refuses "12abc", where
  // from_chars succeeds after two digits; "-1" fails because an unsigned parse takes no minus
  // sign.
  const bool whole = !text.empty() && ec == std::errc() && end == text.data() + text.size();
  return whole ? std::string() : "expected a whole number from 0 to 18446744073709551615";
}

// A whole number from `least` to the largest int, in decimal.
CLI::Validator WholeNumberFrom(int least) {
  const std::string expected =
      "expected a whole number from " + std::to_string(least) + " to " + std::to_string(INT_MAX);
  // The lambda holds copies of `least` and the message, since the validator is called during
  // parsing, long after this function has returned.
  return CLI::Validator(
      [least, expected](const std::string& text) {
        int v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < least) return expected;
        return std::string();
      },
      "");
}

}  // namespace

// Binds the flags to locals, parses, settles the data folder, then either runs one prefs command
// or fills in the game's options and runs it. The result is the process exit status.
int main(int argc, char** argv) {
  CLI::App app{"Pinflick: pull back, let go, knock every pin down."};
  // At most one subcommand; with none, the game itself runs.
  app.require_subcommand(0, 1);

  pinflick::GameOptions game;
  std::string dataDir;
  std::string contentDir;
  // Optional because 0 is a real value for the seed and the frame count, so it cannot also mean
  // "not given". The string options use the empty string for that.
  std::optional<uint64_t> seed;
  std::optional<int> level, frames;
  std::string script, dump;
  // An empty `dataDir` later means "use the default folder", so without this check an explicit
  // empty name would quietly open the player's usual store.
  app.add_option("--data-dir", dataDir, "folder of the player's store (prefs.db)")->check(NotEmpty);
  app.add_option("--content", contentDir, "the game's content folder");
  app.add_option("--seed", seed, "seed of the random source (0 to 2^64-1)")->check(SeedValue);
  // Only the lower bound can be checked here. The number of levels comes from the content folder,
  // which the session reads when it is made; it then refuses a level that is too high.
  app.add_option("--level", level, "make level N the current level (locks are not checked)")->check(WholeNumberFrom(1));
  app.add_flag("--autostart", game.autostart, "start the level as the menu's start button does");
  app.add_flag("--headless", game.headless, "no window, GL or audio device; fixed 1/60 s frames");
  app.add_option("--frames", frames, "stop after N frames of the game scene")->check(WholeNumberFrom(0));
  app.add_option("--script", script, "play a script of input, then stop");
  app.add_option("--dump-state", dump, "at exit, write the run's state as JSON")->check(NotEmpty);
  std::string screenshot, liveState;
  app.add_option("--screenshot", screenshot, "render offscreen and write the last frame as a PNG");
  app.add_option("--live-state", liveState, "while running, keep the run's state as JSON in this file");
  app.add_option("--quit-after", game.quitAfter, "stop cleanly after S seconds of real time")
      ->check(CLI::PositiveNumber);
  app.add_option("--time-server", game.timeServer, "SNTP server (HOST[:PORT], or off) in place of the build setting");
  // The same names stand in ForcedStyle in app/session.cpp, where a name's position gives its
  // GameStyle. A style added to only one of the lists is refused.
  app.add_option("--style", game.style, "every level in one visual style: green, yellow, blue, purple or white")
      ->check(CLI::IsMember({"green", "yellow", "blue", "purple", "white"}));
  std::string quality;
  app.add_option("--quality", quality, "low, medium or high rendering; chosen from the device when absent")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  app.add_flag("--profile", game.profile,
               "time each frame's GPU passes and CPU systems; print the table at exit (F3: live)");
  std::string windowSize;
  app.add_option("--window", windowSize, "the window's size in pixels, WIDTHxHEIGHT (default 540x960)")
      ->check([](const std::string& text) {
        return ParseWindowSize(text) ? std::string() : "expected WIDTHxHEIGHT, each 64 to 8192";
      });
  app.add_option("--ads", game.ads,
                 "simulated ads: watch (default), close-early, close-then-reward, skip, none, fail-load")
      ->check(CLI::IsMember({"watch", "close-early", "close-then-reward", "skip", "none", "fail-load"}));

  auto* prefs = app.add_subcommand("prefs", "read or write the player's store");
  // Exactly one of dump and set: a bare `pinflick prefs` is a parse error.
  prefs->require_subcommand(1);
  auto* prefsDump = prefs->add_subcommand("dump", "every stored key and value, one \"key<TAB>value\" line, sorted");
  auto* prefsSet = prefs->add_subcommand("set", "write one value and save");
  std::string key, value;
  bool asInt = false;
  prefsSet->add_option("KEY", key)->required();
  prefsSet->add_option("VALUE", value)->required();
  prefsSet->add_flag("--int", asInt, "store VALUE as an integer");
  // All of them write the same `dataDir` as the main command's flag, so the folder may be given
  // before `prefs`, after it, or after `dump` or `set`.
  for (auto* sub : {prefs, prefsDump, prefsSet}) {
    sub->add_option("--data-dir", dataDir, "folder of the player's store")->check(NotEmpty);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as a ParseError; `exit` prints the help or the error and
    // gives the matching status, 0 for help.
    return app.exit(e);
  }

  const std::optional<std::filesystem::path> data = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
  if (!data) {
    std::cerr << "pinflick: no folder for the player's progress: HOME is not set and the user has no home folder; "
                 "set HOME or XDG_DATA_HOME, or pass --data-dir DIR\n";
    return 1;
  }
  // A subcommand converts to true when it was on the command line. Both return before the content
  // folder is looked for, so the store can be read or changed without the game's content.
  if (*prefsDump) return pinflick::PrefsDump(*data / "prefs.db", std::cout, std::cerr);
  if (*prefsSet) return pinflick::PrefsSet(*data / "prefs.db", key, value, asInt, std::cerr);

  game.contentDir = contentDir.empty() ? DefaultContentDir() : std::filesystem::path(contentDir);
  game.dataDir = *data;
  game.seed = seed;
  game.level = level;
  game.frames = frames;
  game.script = script;
  game.dumpState = dump;
  game.screenshot = screenshot;
  game.liveState = liveState;
  if (!quality.empty()) game.quality = engine::ParseQuality(quality);
  // Without --window the text is empty and parses to nothing, which leaves the default size in
  // `game`; a malformed size was already refused during parsing.
  if (const auto size = ParseWindowSize(windowSize)) std::tie(game.windowWidth, game.windowHeight) = *size;
  return pinflick::RunGame(game);
}
