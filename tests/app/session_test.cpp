// Whole games made and thrown away one after another in one process. Each starts as a fresh
// process does: a run that leaves all it can behind (another level, seed and style, the sound and
// the vibration switched off, the roller spun, a ball bought, the videos set to close early)
// changes nothing of the next one, which ends exactly as the same run in a process of its own.
#include "pinflick_command.h"
#include "scratch_folder.h"

#include "app/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using pf_test_support::ReadFileText;
using pf_test_support::ScratchFolder;

struct Run {
  std::string name;  // its folder in the scratch folder
  uint64_t seed;
  std::optional<int> level;
  std::string ads;
  std::string style;
  std::string script;
};

// Level 1 won with one pull, its coins doubled by a video.
const Run kWin{
    "win", 1,  std::nullopt,
    "",    "", "tap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\nwait 1\ntap ButtonAds\nwait 8\n"};
const Run kOther{"other",
                 7,
                 5,
                 "close-early",
                 "purple",
                 "tap ButtonSetting\nwait 0.5\ntap ButtonSound\ntap ButtonVibrate\ntap ButtonClose\nwait 0.5\n"
                 "tap ButtonLuckyRoller\nwait 0.5\ntap ButtonRunRoller\nwait 15\ntap ButtonClose\nwait 0.5\n"
                 "tap ButtonBallMap\nwait 0.5\ntap ButtonSelect 1\nwait 0.5\n"};

// The options of `run` in its own folder of `scratch`, its script written there.
pinflick::GameOptions Options(const std::filesystem::path& scratch, const Run& run, int copy) {
  const std::filesystem::path folder = scratch / (run.name + std::to_string(copy));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "script.txt") << run.script;
  pinflick::GameOptions o;
  o.contentDir = PF_TEST_CONTENT_DIR;
  o.dataDir = folder / "data";
  o.seed = run.seed;
  o.level = run.level;
  o.ads = run.ads;
  o.style = run.style;
  o.headless = true;
  o.quiet = true;
  o.script = folder / "script.txt";
  o.dumpState = folder / "state.json";
  return o;
}

// Plays `run` in a session of this process; its state dump.
std::string PlayInSession(const std::filesystem::path& scratch, const Run& run, int copy) {
  const pinflick::GameOptions o = Options(scratch, run, copy);
  pinflick::Session session(o);
  EXPECT_EQ(session.Run(), 0) << run.name;
  return ReadFileText(o.dumpState);
}

TEST(Sessions, EachOfThreeInOneProcessEndsAsInAProcessOfItsOwn) {
  const ScratchFolder scratch("session_tests");
  const std::string first = PlayInSession(scratch.Path(), kWin, 1);
  const std::string other = PlayInSession(scratch.Path(), kOther, 1);
  const std::string again = PlayInSession(scratch.Path(), kWin, 2);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(again, first);

  // The same two runs by the pinflick command, each in a fresh process.
  for (const auto& [run, dump] : {std::pair{kWin, first}, std::pair{kOther, other}}) {
    const pinflick::GameOptions o = Options(scratch.Path(), run, 3);
    const pf_test_support::PinflickCommand command(scratch.Path() / (run.name + "3"), o.dataDir);
    std::vector<std::string> args{"--headless",      "--seed",       std::to_string(run.seed), "--script",
                                  o.script.string(), "--dump-state", o.dumpState.string()};
    if (run.level) args.insert(args.end(), {"--level", std::to_string(*run.level)});
    if (!run.ads.empty()) args.insert(args.end(), {"--ads", run.ads});
    if (!run.style.empty()) args.insert(args.end(), {"--style", run.style});
    const pf_test_support::CommandOutcome outcome = command.Run(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFileText(o.dumpState), dump) << run.name;
  }
}

}  // namespace
