// The game in a real window on a virtual X display (Xvfb), played with the mouse (xdotool) as a
// person would: the menu's Play button clicked, then a pull-back drag that launches a ball. Every
// wait is on something the game or the display reports: the window, and the game's live state.
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine may take long to start a display, a software-rendered window and
// the loading screen; nothing waits this long on a good run.
constexpr double kStartSeconds = 90;
constexpr double kStepSeconds = 30;

// The window as the game opens it, and the design canvas its interface is laid out on.
constexpr int kWindowW = 540, kWindowH = 960;
constexpr double kDesignW = 720, kDesignH = 1280;

bool OnPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string ReadFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks `done` every 20 ms until it holds or `seconds` have passed.
bool PollUntil(double seconds, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process of the test, ended (TERM, then KILL) if it is still running when the test is done.
class Child {
 public:
  // `env` entries (NAME=value) replace the test's own. `keepFd` stays open in the child as fd 3.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log,
        int keepFd = -1) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const auto& own : env) replaced = replaced || own.substr(0, own.find('=')) == name;
      if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (!Wait(10)) {
      kill(pid_, SIGKILL);
      Wait(10);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  bool Running() {
    Reap();
    return pid_ > 0 && !status_;
  }
  void Signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }
  // Its exit status once it has exited within `seconds` (-1 when a signal ended it).
  std::optional<int> Wait(double seconds) {
    PollUntil(seconds, [this] { return !Running(); });
    return status_;
  }

 private:
  void Reap() {
    if (pid_ <= 0 || status_) return;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// An X server of its own: Xvfb picks a free display number and writes it to a pipe.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& log) {
    std::array<int, 2> pipe{-1, -1};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0) return;
    // Kept clear of fd 3, so that the child's copy at 3 is a fresh one that survives exec.
    const int writeEnd = fcntl(pipe[1], F_DUPFD_CLOEXEC, 10);
    close(pipe[1]);
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, log, writeEnd);
    close(writeEnd);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kStartSeconds);
    while (server_->started() && Clock::now() < deadline) {
      pollfd p{pipe[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(pipe[0], &c, 1) != 1) break;
      if (c == '\n') {
        name_ = ":" + number;
        break;
      }
      number += c;
    }
    close(pipe[0]);
  }

  // ":N", or empty when the server did not come up.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

class RealWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps)";
  }

  // xdotool on the test's display; its output, or nothing when it failed.
  std::optional<std::string> XDoTool(const std::string& args, double seconds = kStepSeconds) const {
    const std::string command = "DISPLAY=" + display_->name() + " timeout " +
                                std::to_string(static_cast<int>(seconds)) + " xdotool " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), p)) out += buffer.data();
    if (pclose(p) != 0) {
      ADD_FAILURE() << "xdotool " << args << ": " << out;
      return std::nullopt;
    }
    return out;
  }

  // The game's live state, once it has written one.
  nlohmann::json Live() const { return nlohmann::json::parse(ReadFileText(live_), nullptr, false); }

  bool WaitForState(const std::function<bool(const nlohmann::json&)>& holds, double seconds) {
    return PollUntil(seconds, [&] {
      const auto s = Live();
      return s.is_object() && holds(s);
    });
  }

  std::string Diagnostics() const {
    return "\nlive state: " + ReadFileText(live_) + "\ngame's output:\n" + ReadFileText(scratch_.Path() / "game.log");
  }

  // Starts pinflick in a real window on a fresh display, with `extra` arguments and the test's own
  // store and live state; the window's id, or "" (the test has failed) when it never came.
  std::string StartGame(const std::vector<std::string>& extra) {
    display_ = std::make_unique<VirtualDisplay>(scratch_.Path() / "xvfb.log");
    if (display_->name().empty()) {
      ADD_FAILURE() << "Xvfb did not start: " << ReadFileText(scratch_.Path() / "xvfb.log");
      return "";
    }
    std::vector<std::string> argv = {(fs::path(PF_TEST_BINARY_DIR) / "app" / "pinflick").string(),
                                     "--data-dir",
                                     (scratch_.Path() / "data").string(),
                                     "--live-state",
                                     live_.string(),
                                     "--quit-after",
                                     "300"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    game_ = std::make_unique<Child>(
        argv, std::vector<std::string>{"DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"},
        scratch_.Path() / "game.log");
    if (!game_->started()) {
      ADD_FAILURE() << "the game did not start";
      return "";
    }
    const auto window = XDoTool("search --sync --name '^Pinflick$'", kStartSeconds);
    std::string id;
    if (window) std::istringstream(*window) >> id;
    if (id.empty()) ADD_FAILURE() << "no window" << Diagnostics();
    return id;
  }

  // A point of the design canvas (from the top left) in the window's pixels.
  static std::string WindowPoint(double designX, double designYFromTop) {
    return std::to_string(static_cast<int>(designX * kWindowW / kDesignW)) + " " +
           std::to_string(static_cast<int>(designYFromTop * kWindowH / kDesignH));
  }

  pf_test_support::ScratchFolder scratch_{"window_tests"};
  fs::path live_ = scratch_.Path() / "live.json";
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Child> game_;
};

bool Contains(const nlohmann::json& list, const std::string& name) {
  if (!list.is_array()) return false;
  for (const auto& e : list) {
    if (e == name) return true;
  }
  return false;
}

TEST_F(RealWindowTest, PlayClickedAndADragLaunchesABall) {
  const fs::path dump = scratch_.Path() / "dump.json";
  const std::string id = StartGame({"--dump-state", dump.string()});
  ASSERT_FALSE(id.empty());
  Child& game = *game_;

  ASSERT_TRUE(WaitForState(
      [](const auto& s) {
        return s.value("scene", "") == "game" && Contains(s.value("activePanels", nlohmann::json()), "MenuPanel");
      },
      kStartSeconds))
      << "the menu never came up" << Diagnostics();
  const int balls = Live().value("ballsLeft", 0);
  ASSERT_GT(balls, 0);

  // Play is centred at (360, 900) of the design canvas. Held over a few frames, as a finger is.
  ASSERT_TRUE(XDoTool("mousemove --window " + id + " " + WindowPoint(360, 900) + " mousedown 1 sleep 0.1 mouseup 1"));
  ASSERT_TRUE(WaitForState(
      [](const auto& s) { return s.value("state", "") == "RunGame" && s.value("canShoot", false); }, kStepSeconds))
      << "Play did not start the level" << Diagnostics();

  // Pull back from 60 % of the height to 30 % (from the bottom), over a few frames, and let go.
  std::string drag = "mousemove --window " + id + " " + WindowPoint(360, 512) + " mousedown 1";
  for (double y : {600.0, 700.0, 800.0, 896.0})
    drag += " sleep 0.04 mousemove --window " + id + " " + WindowPoint(360, y);
  drag += " sleep 0.04 mouseup 1";
  ASSERT_TRUE(XDoTool(drag));
  ASSERT_TRUE(WaitForState([balls](const auto& s) { return s.value("ballsLeft", -1) == balls - 1; }, kStepSeconds))
      << "the drag launched no ball" << Diagnostics();

  game.Signal(SIGTERM);  // as closing the window does
  EXPECT_EQ(game.Wait(kStepSeconds), std::optional<int>(0)) << Diagnostics();
  const auto end = nlohmann::json::parse(ReadFileText(dump), nullptr, false);
  ASSERT_TRUE(end.is_object()) << "no state dump" << Diagnostics();
  const std::string state = end.value("state", "");
  EXPECT_TRUE(state == "RunGame" || state == "PauseGame" || state == "OverGame") << end.dump();
  EXPECT_EQ(end.value("ballsLeft", -1), balls - 1) << end.dump();
  // With no --seed a windowed game starts from the clock, not from the headless runs' seed 1.
  EXPECT_NE(end.value("seed", uint64_t{1}), uint64_t{1}) << end.dump();
  EXPECT_NE(ReadFileText(scratch_.Path() / "game.log").find("--seed"), std::string::npos) << "the seed is not logged";
}

// Asked to end by a signal, as a terminal closing (SIGHUP) or a session ending (SIGTERM) asks:
// the run ends as closing the window does, with its state dumped and status 0.
TEST_F(RealWindowTest, HangUpAndTerminationEndTheRunCleanly) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path dump = scratch_.Path() / ("dump-" + std::to_string(sig) + ".json");
    fs::remove(live_);
    ASSERT_FALSE(StartGame({"--dump-state", dump.string()}).empty());
    ASSERT_TRUE(WaitForState([](const auto& s) { return s.value("scene", "") == "game"; }, kStartSeconds))
        << "the game scene never came up" << Diagnostics();
    game_->Signal(sig);
    EXPECT_EQ(game_->Wait(kStepSeconds), std::optional<int>(0)) << Diagnostics();
    const auto end = nlohmann::json::parse(ReadFileText(dump), nullptr, false);
    EXPECT_TRUE(end.is_object()) << "no state dump" << Diagnostics();
    EXPECT_EQ(end.value("scene", ""), "game") << end.dump();
  }
}

TEST_F(RealWindowTest, ClosingTheVideoAfterItsCountdownGrantsTheRevive) {
  // The shots that leave two of level 1's six pins, played by a script; the run then stays up (the
  // long wait) for the player's close. No --ads: in a window the player closes the video himself.
  const fs::path script = scratch_.Path() / "revive.txt";
  std::ofstream(script) << "tap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.53 0.3 0.3\nwait 8\n"
                        << "drag 0.5 0.6 0.45 0.3 0.3\nwait 15\ndrag 0.5 0.6 0.45 0.3 0.3\nwait 15\n"
                        << "wait 1\ntap BtnRevive\nwait 600\n";
  const std::string id = StartGame({"--script", script.string()});
  ASSERT_FALSE(id.empty());
  Child& game = *game_;

  // The script's waits count frames: on a slow software renderer they take longer than they say.
  ASSERT_TRUE(WaitForState([](const auto& s) { return s.value("video", "") == "closable"; }, 280))
      << "the revive video never reached the end of its countdown" << Diagnostics();
  EXPECT_EQ(Live().value("ballsLeft", -1), 0);
  // The close button sits at the top right of the design canvas.
  ASSERT_TRUE(XDoTool("mousemove --window " + id + " " + WindowPoint(640, 80) + " mousedown 1 sleep 0.1 mouseup 1"));
  ASSERT_TRUE(WaitForState(
      [](const auto& s) {
        return s.value("ballsLeft", -1) == 3 && s.value("state", "") == "RunGame" &&
               s.value("activePanels", nlohmann::json()) == nlohmann::json::array({"GamePanel"});
      },
      kStepSeconds))
      << "the close did not grant the revive" << Diagnostics();
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(kStepSeconds), std::optional<int>(0)) << Diagnostics();
}

// A pull made at once: as soon as the level starts (before its launch gate opens, half a second
// after Play), or the moment Play is pressed. Each is launched and heard like the same pull made two
// seconds in. Real windows on a real clock, all at once on one display, each recorded through SDL's
// disk audio driver.
struct EarlyShot {
  const char* name;
  bool autostart;
  const char* before;  // script lines before the pull
};

constexpr EarlyShot kEarlyShots[] = {
    {"in the level's first frame", true, ""},
    {"at 0.3 s", true, "wait 0.3\n"},
    {"at 0.5 s", true, "wait 0.5\n"},
    {"0.3 s after Play", false, "wait 0.3\ntap ButtonStartGame\nwait 0.3\n"},
    {"at 2 s", true, "wait 2\n"},  // the reference: long after the gate has opened
};

struct Heard {
  int peak = 0;      // of either side
  int sounding = 0;  // 10 ms stretches with something to hear
};

Heard Listen(const fs::path& raw) {
  const std::string bytes = ReadFileText(raw);
  Heard h;
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t count = bytes.size() / sizeof(int16_t);
  const size_t window = 2 * 441;  // 10 ms of stereo at 44.1 kHz
  for (size_t i = 0; i + window <= count; i += window) {
    int loudest = 0;
    for (size_t j = i; j < i + window; ++j) loudest = std::max(loudest, std::abs(int(samples[j])));
    h.peak = std::max(h.peak, loudest);
    if (loudest > 1000) ++h.sounding;
  }
  return h;
}

TEST_F(RealWindowTest, APullMadeAtOnceIsLaunchedAndHeard) {
  const fs::path root = scratch_.Path();
  display_ = std::make_unique<VirtualDisplay>(root / "xvfb.log");
  ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start: " << ReadFileText(root / "xvfb.log");
  const std::string pull = "drag 0.5 0.6 0.498148 0.396875 0.1\nwait 6\n";
  std::vector<std::unique_ptr<Child>> games;
  for (size_t i = 0; i < std::size(kEarlyShots); ++i) {
    const EarlyShot& c = kEarlyShots[i];
    const fs::path dir = root / ("shot" + std::to_string(i));
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << c.before << pull;
    std::vector<std::string> argv = {(fs::path(PF_TEST_BINARY_DIR) / "app" / "pinflick").string(),
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--seed",
                                     "1",
                                     "--level",
                                     "1",
                                     "--script",
                                     (dir / "script.txt").string(),
                                     "--dump-state",
                                     (dir / "dump.json").string(),
                                     "--quit-after",
                                     "200"};
    if (c.autostart) argv.push_back("--autostart");
    games.push_back(std::make_unique<Child>(
        argv,
        std::vector<std::string>{"DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                                 "SDL_DISKAUDIOFILE=" + (dir / "out.raw").string()},
        dir / "game.log"));
    ASSERT_TRUE(games.back()->started());
  }
  std::vector<Heard> heard;
  for (size_t i = 0; i < games.size(); ++i) {
    const fs::path dir = root / ("shot" + std::to_string(i));
    const std::string name = kEarlyShots[i].name;
    EXPECT_EQ(games[i]->Wait(240), std::optional<int>(0)) << name << ":\n" << ReadFileText(dir / "game.log");
    const auto end = nlohmann::json::parse(ReadFileText(dir / "dump.json"), nullptr, false);
    ASSERT_TRUE(end.is_object()) << name << ": no state dump\n" << ReadFileText(dir / "game.log");
    EXPECT_EQ(end.value("ballsLeft", -1), 2) << name << ": no ball was launched " << end.dump();
    EXPECT_LT(end.value("pinsStanding", -1), end.value("initPins", 0)) << name << ": no pin fell " << end.dump();
    heard.push_back(Listen(dir / "out.raw"));
  }
  const Heard& reference = heard.back();
  ASSERT_GT(reference.peak, 16000) << "the pull at 2 s was not heard";
  for (size_t i = 0; i + 1 < heard.size(); ++i) {
    EXPECT_GT(heard[i].peak, reference.peak / 2) << kEarlyShots[i].name << " against the pull at 2 s";
    EXPECT_GT(heard[i].sounding, reference.sounding / 2) << kEarlyShots[i].name << " against the pull at 2 s";
  }
}

}  // namespace
