/*
 * Looks for pulls that win a level by playing the real game headless, and judges from the tries
 * how fair the level is. Solve plans the tries and gives them to TryPool::Run, which spreads them
 * over worker processes as lines of JSON; a worker sits in ServeTries, plays each try with PlayTry
 * and answers with one line. Solve scores the answers, extends the best unfinished plans by one
 * ball at a time and fills a LevelReport, which FairnessProblems, PrintReport and ReportJson turn
 * into text. ToJson and FromJson are the two ends of one format and must change together.
 */
#include "solver.h"

#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/data/resources.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "game/core/GameManager.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/Effects.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pinflick::solver {
namespace {

using nlohmann::json;

// A try whose level is not in play after this many frames, or whose shot has not ended after
// this many, is reported as stuck rather than played on for ever.
constexpr int kStartFrames = 600;
// Counted from the frame a ball was launched, not from the start of the run, so each shot of a try
// gets its own 60 seconds.
constexpr int kMaxTurnFrames = 60 * kFramesPerSecond;
// Frames the replayed script runs on after the try's last decisive frame.
constexpr int kTailFrames = 30;

// Fixed notation with six decimals, so that a small value never comes out with an exponent in a
// script line.
std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Scripts wait in seconds while the solver counts in frames: at 60 frames per second, 90 frames
// would become "wait 1.500000".
std::string WaitLine(int frames) { return "wait " + Fixed(static_cast<double>(frames) / kFramesPerSecond) + "\n"; }

// Decides two things: which walls HiddenFrom looks through, and, through TryResult::moving,
// whether Solve varies the moment of a shot at all.
bool IsMoving(ObstacleType t) {
  return t == ObstacleType::MoveWall || t == ObstacleType::RotateWall || t == ObstacleType::MoveUpWall ||
         t == ObstacleType::RotateCircle;
}

// Pins no straight line from the view reaches past the fixed walls: three points up each pin.
// Walls that move are looked through, since the player may look again a moment later.
std::vector<bool> HiddenFrom(const glm::vec3& eye, const std::vector<Bowling*>& pins) {
  // One entry per pin, in the order of `pins`, so that the answers for two views can be compared
  // index by index.
  std::vector<bool> hidden;
  const auto& world = engine::PhysicsWorld::Get();
  // Follows the line from the eye to a point, restarting behind each moving wall it meets. A fixed
  // wall, or a wall without an ObstacleItem, blocks it.
  auto blocked = [&](glm::vec3 from, const glm::vec3& to) {
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 d = to - from;
      const float dist = glm::length(d);
      if (dist < 0.05f) return false;
      // The ray stops 0.05 short of the point, so a wall that merely touches the pin's point does
      // not count as being in front of it.
      const auto hit = world.Raycast(from, d / dist, dist - 0.05f, engine::LayerMask({"Wall"}));
      if (!hit) return false;
      const ObstacleItem* item = hit->gameObject ? hit->gameObject->GetComponentInParent<ObstacleItem>() : nullptr;
      if (!item || !IsMoving(item->obstacleType)) return true;
      // Starts again 0.02 past the hit, so that the next ray does not begin on the very surface it
      // has just met.
      from = hit->point + d / dist * 0.02f;
    }
    // The line still met moving walls after eight rays: it is given up as blocked, which also
    // bounds the loop.
    return true;
  };
  for (const Bowling* pin : pins) {
    bool seen = false;
    // One clear line is enough for the pin to count as seen, and the points after it are then not
    // cast.
    for (float h : {0.25f, 0.55f, 0.85f}) seen = seen || !blocked(eye, pin->transform().position() + glm::vec3(0, h, 0));
    hidden.push_back(!seen);
  }
  return hidden;
}

}  // namespace

// Writes the pull as a drag between two points given as fractions of the screen. The end is the
// start minus the shot, so a positive dx ends at a smaller x and a positive dz at a smaller y; a
// dx of 0 keeps x unchanged.
std::string DragLine(const Shot& shot) {
  const double x0 = static_cast<double>(kPullStartX) / kScreenWidth, y0 = static_cast<double>(kPullStartY) / kScreenHeight;
  const double x1 = static_cast<double>(kPullStartX - shot.dx) / kScreenWidth;
  const double y1 = static_cast<double>(kPullStartY - shot.dz) / kScreenHeight;
  return "drag " + Fixed(x0) + " " + Fixed(y0) + " " + Fixed(x1) + " " + Fixed(y1) + " " +
         Fixed(static_cast<double>(kDragFrames) / kFramesPerSecond) + "\n";
}

// Plays one try from a fresh start of the game in this process. The driver is called frame by
// frame and returns false to end the run; it feeds each pull to the player only when the game is
// ready for it. The scratch directory is emptied before and removed after, so nothing saved by one
// try reaches the next.
TryResult PlayTry(const std::filesystem::path& contentDir, int level, const std::vector<Shot>& shots,
                  const std::filesystem::path& scratch, std::ostream* trace) {
  TryResult r;
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  std::filesystem::create_directories(scratch, ec);

  // Waiting for the game to be ready, then Launching until the pull takes effect, then InFlight
  // until the turn ends, then Waiting again for the next pull. Only `finish` sets Done, which is
  // how the code after RunGame tells a completed try from a run that broke off.
  enum class Phase { Waiting, Launching, InFlight, Done } phase = Phase::Waiting;
  size_t next = 0;
  // The frame whose input step would begin a command appended now, had the player been idle
  // since its last one: the player's first step comes before the game scene's second frame.
  int free = 2;
  // All three are frame numbers: when the last ball left, by when a pull must have launched, and
  // when the try was decided.
  int release = 0, deadline = 0, lastEvent = 0;
  bool looked = false;
  std::string script = "# level " + std::to_string(level) + ": pulls found by pinflick-levels solve\n";

  GameOptions o;
  o.contentDir = contentDir;
  o.dataDir = scratch;
  o.level = level;
  o.autostart = true;
  o.headless = true;
  o.quiet = true;
  o.driver = [&](const GameFrame& f) {
    // In the first frames the manager or the level may not exist yet; the try keeps waiting for
    // them until kStartFrames has passed.
    GameManager* gm = GameManager::Instance.get();
    LevelConfig* lv = gm ? gm->currentLevelConfig.get() : nullptr;
    if (!gm || !lv) {
      if (f.frame > kStartFrames) r.error = "the level did not come into play";
      return r.error.empty();
    }
    // A revive on show ends the try just as OverGame does: the solver never goes on from one.
    const bool over = gm->mGameState == E_GameState::OverGame || gm->isReviveShow;
    const bool ready = !over && gm->mGameState == E_GameState::RunGame && gm->mCanShootBall;
    if (trace && f.frame % 6 == 0) {
      *trace << "t " << Fixed(static_cast<double>(f.frame) / kFramesPerSecond) << " state " << static_cast<int>(gm->mGameState)
             << (gm->mCanShootBall ? " ready" : "") << " pins " << lv->Pins().size();
      if (const BowlingBall* ball = FlickControl::mInstance ? FlickControl::mInstance->GetBowlingBall() : nullptr) {
        const glm::vec3 p = ball->transform().position();
        *trace << " ball " << Fixed(p.x) << " " << Fixed(p.y) << " " << Fixed(p.z);
      }
      *trace << "\n";
    }
    // Records the outcome, whether the game is over or the pulls have run out. A win needs both:
    // no pin standing and the game over, so a level whose last pin has fallen but which has not
    // yet ended is not counted as won.
    auto finish = [&] {
      r.over = over;
      r.standing = static_cast<int>(lv->Pins().size());
      r.won = over && r.standing == 0;
      // A shot that clears the way (a crate broken, a bomb set off) is progress though no pin fell.
      r.props = static_cast<int>(lv->gameObject().GetComponentsInChildren<CreateOnDestroy>().size());
      for (const Bomb* b : lv->gameObject().GetComponentsInChildren<Bomb>()) r.props += b->isBomb ? 0 : 1;
      lastEvent = f.frame;
      phase = Phase::Done;
      return false;
    };
    if (phase == Phase::Launching) {
      // The game no longer accepting a shot is the sign that the pull launched its ball; the turn
      // is timed from this frame.
      if (!gm->mCanShootBall) {
        release = f.frame;
        phase = Phase::InFlight;
        ++r.shots;
      } else if (f.frame > deadline) {
        r.error = "a pull launched nothing";
        return false;
      }
      return true;
    }
    if (phase == Phase::InFlight) {
      // The turn lasts until the game is ready again or over. The code then falls through to the
      // checks below, so the next pull can be given in this same frame.
      if (!over && !ready) {
        if (f.frame - release > kMaxTurnFrames) {
          r.error = "a shot never ended";
          return false;
        }
        return true;
      }
      r.turnFrames.push_back(f.frame - release);
      phase = Phase::Waiting;
    }
    // Must come before the `ready` test: a game that is over is never ready, and the try would
    // wait on without an end.
    if (over) return finish();
    if (!ready) {
      if (f.frame > kStartFrames && r.shots == 0) r.error = "the launch never became ready";
      return r.error.empty();
    }
    // Done once, on the first frame ready for a shot and before any pull, so the counts describe
    // the level untouched.
    if (!looked) {
      looked = true;
      // The game plays its last level for a number beyond its list: that would prove another level.
      char wanted[16];
      // Level ids are compared as three digits: level 7 must be playing "007".
      std::snprintf(wanted, sizeof wanted, "%03d", level);
      if (lv->levelId != wanted) {
        r.error = "level " + std::to_string(level) + " is not in the game's list (it played level " + lv->levelId + ")";
        return false;
      }
      r.initPins = lv->initHitBowlingNums;
      r.balls = lv->GetLeftBallNum();
      r.needSwitchCamera = lv->mNeedSwitchCamera;
      if (FlickControl::mInstance) {
        // The smallest whole number of pixels strictly above the comfort zone: a zone of 128.0 or
        // of 128.4 pixels both give 129.
        r.minPull = static_cast<int>(std::floor(FlickControl::mInstance->comfortZone * kScreenHeight)) + 1;
      }
      if (lv->obstacleAnchor) {
        for (const ObstacleItem* item : lv->obstacleAnchor->GetComponentsInChildren<ObstacleItem>()) r.moving |= IsMoving(item->obstacleType);
      }
      const std::vector<Bowling*> pins = lv->Pins();
      engine::GameObject* above = f.engine.scene()->Find("Views/OverLook");
      engine::GameObject* front = f.engine.scene()->Find("Views/FrontLook");
      if (above && front) {
        const auto a = HiddenFrom(above->transform().position(), pins);
        const auto b = HiddenFrom(front->transform().position(), pins);
        // A pin counts for the front view only if it is hidden from above, so hiddenSeenFromFront
        // never exceeds hiddenFromAbove. FairnessProblems subtracts one from the other and relies
        // on this.
        for (size_t i = 0; i < pins.size(); ++i) {
          if (a[i]) ++r.hiddenFromAbove;
          if (a[i] && !b[i]) ++r.hiddenSeenFromFront;
        }
      }
    }
    // Every pull is played and the game is ready for another: the try ends undecided, with `over`
    // false. A try with no pulls ends here on its first ready frame, which is how Solve probes a
    // level.
    if (next >= shots.size()) return finish();
    const Shot& s = shots[next++];
    // A command given in this frame starts with the next one. With f.frame 100, `free` 2 and a
    // delay of 15, `begin` is 101: the script waits 101 - 2 + 15 = 114 frames, the player here
    // only the 15.
    const int begin = f.frame + 1;
    // The player has been idle since `free`: played now, the wait is the delay; written down, the
    // script's wait also covers the idle frames.
    script += WaitLine(begin - free + s.delay) + DragLine(s);
    engine::ScriptParse parsed = engine::ParseScript(WaitLine(s.delay) + DragLine(s), "solver");
    f.player.Append(std::move(parsed.commands));
    // Press, the moves, release: the release's frame launches.
    const int releaseFrame = begin + s.delay + kDragFrames + 1;
    free = releaseFrame + 1;
    // Two frames of grace after the release before the pull is declared to have launched nothing.
    deadline = releaseFrame + 2;
    phase = Phase::Launching;
    return true;
  };
  const int status = RunGame(o);
  // An error set by the driver is kept, since it says more than the exit status does.
  if (status != 0 && r.error.empty()) r.error = "the run failed (exit status " + std::to_string(status) + ")";
  if (phase != Phase::Done && r.error.empty()) r.error = "the run ended before the try did";
  // Covers the idle frames from `free` to the deciding frame, then the tail. With `free` 150 and
  // lastEvent 400 that is 251 + 30 = 281 frames; when the try was never decided, lastEvent is 0
  // and only the tail remains.
  script += WaitLine(std::max(0, lastEvent - free + 1) + kTailFrames);
  r.script = std::move(script);
  std::filesystem::remove_all(scratch, ec);
  return r;
}

// ---- the pool of worker processes ----

namespace {

// The worker's answer. FromJson reads the same keys and throws when one is missing, so a field
// added here must be added there as well.
json ToJson(const TryResult& r) {
  return json{{"error", r.error},   {"over", r.over},       {"won", r.won},
              {"init", r.initPins}, {"standing", r.standing}, {"props", r.props}, {"balls", r.balls},
              {"shots", r.shots},   {"turns", r.turnFrames}, {"hidden", r.hiddenFromAbove},
              {"front", r.hiddenSeenFromFront}, {"camera", r.needSwitchCamera}, {"moving", r.moving}, {"minPull", r.minPull}, {"script", r.script}};
}

TryResult FromJson(const json& j) {
  TryResult r;
  r.error = j.at("error").get<std::string>();
  r.over = j.at("over");
  r.won = j.at("won");
  r.initPins = j.at("init");
  r.standing = j.at("standing");
  r.props = j.at("props");
  r.balls = j.at("balls");
  r.shots = j.at("shots");
  r.turnFrames = j.at("turns").get<std::vector<int>>();
  r.hiddenFromAbove = j.at("hidden");
  r.hiddenSeenFromFront = j.at("front");
  r.needSwitchCamera = j.at("camera");
  r.moving = j.at("moving");
  r.minPull = j.at("minPull");
  r.script = j.at("script").get<std::string>();
  return r;
}

// Prefers /dev/shm, which Linux keeps in memory, because every try creates and removes a data
// directory. Falls back to the system's temporary directory when it is absent or not writable.
std::filesystem::path ScratchBase() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Reads a byte at a time so that nothing after the newline is taken from the pipe and lost. End of
// input or an error gives false, even after part of a line.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

// A write to a pipe may take only part of the text, so it goes on from where the last one stopped.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The pool's side of one child process. `job` is an index into the jobs of the current Run and has
// meaning only while `busy`; `pid` is -1 once the process has died and been reaped.
struct TryPool::Worker {
  pid_t pid = -1;
  int toWorker = -1;
  int fromWorker = -1;
  bool busy = false;
  size_t job = 0;
};

namespace {

}  // namespace

// The worker's main loop: one job per line on standard input, one answer per line in the same
// order. It ends when the pool closes its end of the pipe or no longer takes answers.
int ServeTries(const std::filesystem::path& content) {
  // The answers go out on a copy of standard output; anything the game itself prints goes to
  // standard error instead, so that it cannot break a line of the answers.
  const int out = dup(1);
  if (out < 0 || dup2(2, 1) < 0) return 1;
  // Each worker has its own directory, so parallel games never share saved data. mkdtemp replaces
  // the X's in place, after which `pattern` holds the real name that is removed at the end.
  std::string pattern = (ScratchBase() / "pinflick-solve-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  // A directory inside the unique one, because PlayTry deletes and recreates its scratch while the
  // outer name must stay reserved.
  const std::filesystem::path scratch = std::filesystem::path(pattern) / "data";
  std::string line;
  while (ReadLine(0, line)) {
    TryResult r;
    try {
      const json job = json::parse(line);
      std::vector<Shot> shots;
      // Each shot is an array in the order dx, dz, delay, as TryPool::Run writes it.
      for (const auto& s : job.at("shots")) shots.push_back({s.at(0), s.at(1), s.at(2)});
      r = PlayTry(content, job.at("level"), shots, scratch);
    } catch (const std::exception& e) {
      // A job that cannot be read or played still gets an answer; without one the pool would wait
      // for this worker for ever.
      r.error = e.what();
    }
    if (!WriteAll(out, ToJson(r).dump() + "\n")) break;
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return 0;
}

TryPool::TryPool(std::filesystem::path contentDir, int workers, std::filesystem::path workerProgram)
    : content_(std::move(contentDir)) {
  // A worker that dies makes its pipe's writes fail; that must not end this process.
  signal(SIGPIPE, SIG_IGN);
  // Made into strings before the fork, so the child needs no memory allocation between fork and
  // execv, where another thread's lock could be held for ever.
  const std::string program = workerProgram.string();
  const std::string content = content_.string();
  for (int i = 0; i < std::max(1, workers); ++i) {
    int down[2], up[2];
    // Close-on-exec keeps a worker from inheriting the pipe ends of the others, which would hide
    // the end of input from them. The copies dup2 makes on 0 and 1 do not carry the flag and
    // survive the exec.
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the solver's pipes");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the solver's worker processes");
    if (pid == 0) {
      // A fresh program, not a copy of this one: whatever threads and locks this process holds
      // stay here.
      dup2(down[0], 0);
      dup2(up[1], 1);
      const char* argv[] = {program.c_str(), "--content", content.c_str(), "worker", nullptr};
      execv(program.c_str(), const_cast<char* const*>(argv));
      // _exit rather than exit, so that a child whose exec failed does not run this program's exit
      // handlers or flush its buffered output a second time.
      _exit(127);
    }
    // The parent must drop the child's ends: while it held up[1] open itself, a dead worker's pipe
    // would never report its end.
    close(down[0]);
    close(up[1]);
    auto w = std::make_unique<Worker>();
    w->pid = pid;
    w->toWorker = down[1];
    w->fromWorker = up[0];
    workers_.push_back(std::move(w));
  }
}

TryPool::~TryPool() {
  for (const auto& w : workers_) {
    close(w->toWorker);
    close(w->fromWorker);
  }
  for (const auto& w : workers_) {
    int status = 0;
    waitpid(w->pid, &status, 0);
  }
}

// Plays the jobs on the workers and returns the results in the order of `jobs`, whatever order the
// answers come in. A worker has at most one job at a time, so an answer needs no number: it
// belongs to the worker's current `job`. `progress` gets the count of answered jobs.
std::vector<TryResult> TryPool::Run(const std::vector<Job>& jobs, const std::function<void(size_t)>& progress) {
  std::vector<TryResult> results(jobs.size());
  size_t sent = 0, done = 0;
  auto send = [&](Worker& w) {
    json shots = json::array();
    for (const Shot& s : jobs[sent].shots) shots.push_back({s.dx, s.dz, s.delay});
    w.job = sent++;
    // dump() without an indent writes no line breaks and escapes those inside strings, so a job is
    // exactly one line.
    w.busy = WriteAll(w.toWorker, json{{"level", jobs[w.job].level}, {"shots", shots}}.dump() + "\n");
    if (!w.busy) {
      results[w.job].error = "a solver worker stopped";
      ++done;
    }
  };
  while (done < jobs.size()) {
    for (const auto& w : workers_) {
      if (!w->busy && w->pid > 0 && sent < jobs.size()) send(*w);
    }
    // Rebuilt on each round because the set of busy workers changes; fds[i] belongs to who[i].
    std::vector<pollfd> fds;
    std::vector<Worker*> who;
    for (const auto& w : workers_) {
      if (w->busy) {
        fds.push_back({w->fromWorker, POLLIN, 0});
        who.push_back(w.get());
      }
    }
    if (fds.empty()) break;
    // Waits without a time limit. A failed poll, for instance one interrupted by a signal, is
    // simply tried again.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      // A hang-up counts as well as data: it is how a dead worker shows, and ReadLine then returns
      // false.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Worker& w = *who[i];
      std::string line;
      w.busy = false;
      ++done;
      ++tries_;
      if (ReadLine(w.fromWorker, line)) {
        try {
          results[w.job] = FromJson(json::parse(line));
        } catch (const std::exception& e) {
          results[w.job].error = std::string("a solver worker's answer could not be read: ") + e.what();
        }
      } else {
        // The worker died on this try (a crash inside the game): that is the try's result.
        results[w.job].error = "the game crashed on this try";
        close(w.toWorker);
        close(w.fromWorker);
        int status = 0;
        // Reaps the process so that it does not stay a zombie; the -1 below keeps it from being
        // given another job.
        waitpid(w.pid, &status, 0);
        w.pid = -1;
      }
      if (progress) progress(done);
    }
  }
  return results;
}

// ---- the search ----

namespace {

// A plan of pulls together with what came of playing it from the start of the level.
struct Candidate {
  std::vector<Shot> shots;
  TryResult result;
};

// Makes dx the same fraction of the screen's width as tan(degrees) * dz is of its height. On a
// screen half as wide as high, 20 degrees at a dz of 200 gives 0.364 * 200 * 0.5 = 36.4, so 36
// pixels.
int DxFor(double degrees, int dz) {
  const double aspect = static_cast<double>(kScreenWidth) / kScreenHeight;
  return static_cast<int>(std::lround(std::tan(degrees * M_PI / 180.0) * dz * aspect));
}

// Pulls over a fan of directions and strengths, each with every delay.
std::vector<Shot> Grid(double maxDegrees, double stepDegrees, const std::vector<int>& pulls, const std::vector<int>& delays) {
  std::vector<Shot> out;
  // At weak pulls neighbouring angles round to the same pixel: with dz 100 and an aspect of 0.5, 0
  // and 0.5 degrees both give dx 0. Such a pull is tried once.
  std::set<std::tuple<int, int, int>> seen;
  for (int dz : pulls) {
    // The small allowance keeps the last angle in despite rounding in the repeated addition: 20
    // degrees in steps of 0.5 makes 81 angles.
    for (double a = -maxDegrees; a <= maxDegrees + 1e-9; a += stepDegrees) {
      for (int d : delays) {
        const Shot s{DxFor(a, dz), dz, d};
        if (seen.insert({s.dx, s.dz, s.delay}).second) out.push_back(s);
      }
    }
  }
  return out;
}

// `n` strengths evenly from a little above the weakest pull that launches to the strongest.
std::vector<int> Strengths(int weakest, int n) {
  // With a weakest pull of 100, a kMaxPull of 500 and n = 4 this gives 110, 240, 370 and 500. When
  // the weakest is within 10 of the strongest, all come out equal and Grid drops the repeats.
  const int lo = std::min(weakest + 10, kMaxPull);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(lo + (kMaxPull - lo) * i / std::max(1, n - 1));
  return out;
}

// Orders by down(), the larger first, then by the stronger last pull. Both plans must have at
// least one pull.
bool Better(const Candidate& a, const Candidate& b) {
  if (a.result.down() != b.result.down()) return a.result.down() > b.result.down();
  return a.shots.back().dz > b.shots.back().dz;
}

}  // namespace

// Searches ball by ball. A probe reads the level, random shots and a fine grid try the first ball,
// and from then on the most promising unfinished plans are each extended by a coarser grid. It
// stops at the first number of balls with a plan that withstands aim error well enough, or when no
// ball or no plan is left.
LevelReport Solve(TryPool& pool, int level, const std::string& file, const SolveOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const size_t triesBefore = pool.triesRun();
  LevelReport rep;
  rep.file = file;
  rep.level = level;
  // Seeded from the options and the level number, so a level's random shots do not depend on which
  // levels were solved before it.
  std::mt19937_64 rng(options.seed * 1000003u + static_cast<uint64_t>(level));
  auto say = [&](const std::string& what) {
    if (options.progress) options.progress("level " + std::to_string(level) + ": " + what);
  };
  auto note = [&](const std::vector<Candidate>& tried) {
    for (const Candidate& c : tried) {
      // A try counts once here, however many of its turns were too long.
      if (std::any_of(c.result.turnFrames.begin(), c.result.turnFrames.end(), [](int t) { return t > kLongestTurn; })) {
        ++rep.longTurnTries;
      }
      for (size_t i = 0; i < c.result.turnFrames.size() && i < c.shots.size(); ++i) {
        if (c.result.turnFrames[i] > rep.longestTurnFrames) {
          rep.longestTurnFrames = c.result.turnFrames[i];
          // Keeps the pulls up to and including the slow one: the later ones are not needed to see
          // it again.
          rep.longestTurnShots.assign(c.shots.begin(), c.shots.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
      }
    }
  };
  // Every try of the search goes through here, so `note` misses none. The jobs copy the plans
  // because the plans themselves are moved into the candidates afterwards, paired with their
  // results by index.
  auto run = [&](std::vector<std::vector<Shot>> plans, const std::string& stage) {
    std::vector<TryPool::Job> jobs;
    for (auto& p : plans) jobs.push_back({level, p});
    const size_t total = jobs.size();
    auto results = pool.Run(jobs, [&](size_t done) {
      if (done % 16 == 0 || done == total) say(stage + " " + std::to_string(done) + "/" + std::to_string(total));
    });
    std::vector<Candidate> out;
    for (size_t i = 0; i < plans.size(); ++i) out.push_back({std::move(plans[i]), std::move(results[i])});
    note(out);
    return out;
  };
  auto finish = [&] {
    // The pool is shared between levels and its count only grows, so this level's tries are the
    // difference.
    rep.tries = static_cast<int>(pool.triesRun() - triesBefore);
    rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return rep;
  };

  // The level at rest: its pins and balls, and what the two views see.
  const Candidate probe = run({{}}, "loading").front();
  // The probe is a plan without pulls. If even that fails, no other try could tell anything about
  // the level.
  if (!probe.result.error.empty()) {
    rep.error = probe.result.error;
    return finish();
  }
  rep.balls = probe.result.balls;
  rep.pins = probe.result.initPins;
  rep.hiddenFromAbove = probe.result.hiddenFromAbove;
  rep.hiddenSeenFromFront = probe.result.hiddenSeenFromFront;
  rep.needSwitchCamera = probe.result.needSwitchCamera;
  if (rep.balls <= 0 || rep.pins <= 0) {
    rep.error = rep.balls <= 0 ? "the level has no balls" : "the level has no pins";
    return finish();
  }
  // Whether anything of the level moves by itself, so that when to shoot matters.
  const bool moving = probe.result.moving;
  // Moving walls are slow (a ball they catch must still come to rest on time), so a player may
  // wait a few seconds for a gap.
  const std::vector<int> firstDelays = moving ? std::vector<int>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180}
                                              : std::vector<int>{0};
  // Coarser than for the first ball, because this grid is repeated for each plan kept: 41 angles,
  // 3 strengths and 6 delays make up to 738 tries per plan, or 123 when nothing moves.
  const std::vector<int> laterDelays = moving ? std::vector<int>{0, 30, 60, 90, 120, 150} : std::vector<int>{0};

  // Random first shots, as a new player might pull: anywhere within 20 degrees of straight ahead,
  // any strength, any moment within three seconds.
  std::vector<std::vector<Shot>> randomPlans;
  std::uniform_real_distribution<double> angle(-20.0, 20.0);
  // Clamped because the distribution below needs its lower bound not to exceed its upper one.
  const int weakest = std::clamp(probe.result.minPull, 1, kMaxPull);
  std::uniform_int_distribution<int> pull(weakest, kMaxPull), delay(0, 3 * kFramesPerSecond);
  for (int i = 0; i < options.randomShots; ++i) {
    const int dz = pull(rng);
    // The braces fix the order of the random draws from left to right, angle before delay.
    randomPlans.push_back({{DxFor(angle(rng), dz), dz, moving ? delay(rng) : 0}});
  }
  // These also take part in the search: a random shot that wins counts as a winner like one from
  // the grid.
  std::vector<Candidate> all = run(randomPlans, "random shots");
  int wins = 0, scores = 0;
  for (const Candidate& c : all) {
    wins += c.result.won;
    scores += c.result.down() > 0;
  }
  rep.randomWin = static_cast<double>(wins) / std::max(1, options.randomShots);
  rep.randomScore = static_cast<double>(scores) / std::max(1, options.randomShots);

  std::vector<std::vector<Shot>> grid;
  // At most 81 angles times 4 strengths, 324 tries, and 13 times as many when the level moves.
  for (const Shot& s : Grid(20.0, 0.5, Strengths(weakest, 4), firstDelays)) grid.push_back({s});
  for (Candidate& c : run(grid, "first ball")) all.push_back(std::move(c));

  // A player sees where each ball went before pulling the next, so each pull of a plan is aimed
  // with a player's error on its own, the others as planned; the plan is as forgiving as its least
  // forgiving pull (found no better than the best so far, the rest of the plan is left untried).
  // After a pull that went a little astray the player may follow up as another winner does.
  std::uniform_int_distribution<int> px(-options.aimErrorPixels, options.aimErrorPixels);
  std::uniform_int_distribution<int> fr(-options.aimErrorFrames, options.aimErrorFrames);
  // Returns the share of wins of the plan's least forgiving pull. Once the share is no better than
  // rep.aimedWin the loop stops, and the value is then only an upper bound; that is enough, since
  // the caller replaces a plan only for a greater share.
  auto aimedShare = [&](const Candidate& w, const std::vector<Candidate>& winners) {
    double share = 1.0;
    for (size_t k = 0; k < w.shots.size() && share > rep.aimedWin; ++k) {
      std::vector<std::vector<Shot>> jittered;
      for (int i = 0; i < options.jitterTries; ++i) {
        std::vector<Shot> p = w.shots;
        p[k].dx += px(rng);
        // Never below the weakest pull, but allowed past kMaxPull by the aim error, as a player
        // pulling to the limit may overshoot it.
        p[k].dz = std::clamp(p[k].dz + px(rng), weakest, kMaxPull + options.aimErrorPixels);
        p[k].delay = std::max(0, p[k].delay + fr(rng));
        jittered.push_back(std::move(p));
      }
      const std::vector<Candidate> tried = run(jittered, "aim error");
      int ok = 0;
      std::vector<size_t> missed;
      for (size_t i = 0; i < tried.size(); ++i) {
        if (tried[i].result.won) {
          // Only a miss with pulls still to come can be rescued, and only if its run had no error.
          ++ok;
        } else if (k + 1 < w.shots.size() && tried[i].result.error.empty()) {
          missed.push_back(i);
        }
      }
      std::vector<std::vector<Shot>> followUps;
      for (const Candidate& o : winners) {
        // What another winner plays after pull k: from a plan of three pulls and k = 0, its last
        // two. All winners here have the same number of pulls, so the start never lies beyond the
        // end.
        std::vector<Shot> rest(o.shots.begin() + static_cast<std::ptrdiff_t>(k) + 1, o.shots.end());
        if (!rest.empty() && o.shots != w.shots && std::find(followUps.begin(), followUps.end(), rest) == followUps.end()) {
          followUps.push_back(std::move(rest));
        }
      }
      if (!missed.empty() && !followUps.empty()) {
        std::vector<std::vector<Shot>> rescues;
        for (size_t i : missed) {
          for (const auto& rest : followUps) {
            // Keeps the pulls up to k as they went astray and replaces the rest by the follow-up.
            std::vector<Shot> p(jittered[i].begin(), jittered[i].begin() + static_cast<std::ptrdiff_t>(k) + 1);
            p.insert(p.end(), rest.begin(), rest.end());
            rescues.push_back(std::move(p));
          }
        }
        const std::vector<Candidate> again = run(rescues, "aim error, followed up");
        for (size_t m = 0; m < missed.size(); ++m) {
          bool saved = false;
          // The rescues lie miss by miss: with 3 follow-ups, those of miss 2 are at 6, 7 and 8. A
          // miss counts once, however many follow-ups save it.
          for (size_t f = 0; f < followUps.size(); ++f) saved |= again[m * followUps.size() + f].result.won;
          ok += saved;
        }
      }
      share = std::min(share, static_cast<double>(ok) / std::max(1, options.jitterTries));
    }
    return share;
  };

  // At the start of each round `all` holds the tried plans of exactly `ball` pulls.
  for (int ball = 1; ball <= rep.balls; ++ball) {
    std::vector<Candidate> winners;
    for (const Candidate& c : all) {
      if (c.result.error.empty() && c.result.won && static_cast<int>(c.shots.size()) == ball) winners.push_back(c);
    }
    if (!winners.empty()) {
      // Set only for the first number of balls that wins; the search may still go on to find a
      // steadier plan with more.
      if (!rep.proven) {
        rep.proven = true;
        rep.fewestBalls = ball;
      }
      // The winners in the middle of a band of winners first: a player's aim is not exact.
      std::sort(winners.begin(), winners.end(), [](const Candidate& a, const Candidate& b) {
        return std::abs(a.shots.back().dz - kMaxPull) < std::abs(b.shots.back().dz - kMaxPull);
      });
      // Counted before the sort: the sort moves the winners about.
      std::vector<std::pair<int, size_t>> ranked;
      for (size_t i = 0; i < winners.size(); ++i) {
        int n = 0;
        for (const Candidate& o : winners) {
          const Shot& a = winners[i].shots.back();
          const Shot& b = o.shots.back();
          // Neighbours are compared by their last pull alone, and a winner counts itself, so n is
          // at least 1. Last pulls of dx 10, dz 400 and dx 14, dz 440 at the same delay are
          // neighbours; with dx 17 the second would not be.
          if (std::abs(a.dx - b.dx) <= 6 && std::abs(a.dz - b.dz) <= 50 && std::abs(a.delay - b.delay) <= 20) ++n;
        }
        ranked.push_back({-n, i});
      }
      // The negated count puts the winner with the most neighbours first. Ties go by index, which
      // is the order sorted above: the last pull nearest kMaxPull first.
      std::stable_sort(ranked.begin(), ranked.end());
      std::vector<Candidate> sorted;
      for (const auto& [n, i] : ranked) sorted.push_back(winners[i]);
      winners = std::move(sorted);
      // Five at most, since testing a winner costs jitterTries tries for each of its pulls, and
      // more for the follow-ups.
      winners.resize(std::min<size_t>(winners.size(), 5));
      for (const Candidate& w : winners) {
        const double share = aimedShare(w, winners);
        // The first winner is taken even with a share of 0, so a proven level always has a plan
        // and a script.
        if (share > rep.aimedWin || rep.plan.empty()) {
          rep.aimedWin = share;
          rep.plan = w.shots;
          rep.script = w.result.script;
        }
        if (share >= 0.8) break;
      }
      // A plan that asks for precision may have a steadier one with a ball more.
      if (rep.aimedWin >= kLeastAimedWin) return finish();
    }
    if (ball == rep.balls) break;
    // The best partial results that leave the next ball to play go on, one per outcome first.
    std::vector<Candidate> alive;
    for (const Candidate& c : all) {
      if (c.result.error.empty() && !c.result.over && static_cast<int>(c.shots.size()) == ball) alive.push_back(c);
    }
    if (alive.empty()) break;
    std::sort(alive.begin(), alive.end(), Better);
    std::vector<Candidate> beam;
    std::set<std::pair<int, int>> outcomes;
    for (const Candidate& c : alive) {
      // `alive` is sorted, so the first plan with a given number of standing pins and props is the
      // best of that outcome. Taking one of each keeps the beam from filling with near copies of
      // one result.
      if (beam.size() < static_cast<size_t>(options.beam) && outcomes.insert({c.result.standing, c.result.props}).second) {
        beam.push_back(c);
      }
    }
    // Places left over go to the best remaining plans, whatever their outcome.
    for (const Candidate& c : alive) {
      if (beam.size() >= static_cast<size_t>(options.beam)) break;
      if (std::none_of(beam.begin(), beam.end(), [&](const Candidate& b) { return b.shots == c.shots; })) beam.push_back(c);
    }
    std::vector<std::vector<Shot>> plans;
    for (const Candidate& b : beam) {
      for (const Shot& s : Grid(20.0, 1.0, Strengths(weakest, 3), laterDelays)) {
        auto p = b.shots;
        p.push_back(s);
        plans.push_back(std::move(p));
      }
    }
    // The shorter plans are dropped: their winners have been tested, and the ones worth extending
    // are the beginnings of these.
    all = run(plans, "ball " + std::to_string(ball + 1));
  }
  return finish();
}

// Returns the file's place in the game's level list, counted from 1, or 0 when it is not listed.
int CatalogueLevel(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
  const auto scene = engine::Resources::ReadJson(contentDir / "scenes/game.json", "scenes/game.json");
  std::error_code ec;
  // Both sides are made canonical, so a relative path or a symbolic link to a listed level still
  // matches.
  const auto wanted = std::filesystem::weakly_canonical(file, ec);
  for (const auto& object : scene.at("objects")) {
    for (const auto& c : object.value("components", json::array())) {
      if (c.value("type", std::string()) != "TemplateManager") continue;
      const auto& list = c.at("levelTemplates");
      for (size_t i = 0; i < list.size(); ++i) {
        const auto path = std::filesystem::weakly_canonical(contentDir / "templates" / (list[i].get<std::string>() + ".json"), ec);
        if (path == wanted) return static_cast<int>(i) + 1;
      }
    }
  }
  return 0;
}

// Says in words what is unfair about a level; an empty list means nothing was found. After an
// error the other fields hold no full measurement, so the error is the only entry.
std::vector<std::string> FairnessProblems(const LevelReport& r) {
  std::vector<std::string> out;
  char buf[256];
  if (!r.error.empty()) {
    out.push_back(r.error);
    return out;
  }
  if (!r.proven) {
    std::snprintf(buf, sizeof buf, "no win found with its %d ball%s", r.balls, r.balls == 1 ? "" : "s");
    out.push_back(buf);
  } else if (r.aimedWin < kLeastAimedWin) {
    // The limit is spelled out in the text, so a change to kLeastAimedWin must be made here too;
    // the same goes for kLongestTurn in the message further down.
    std::snprintf(buf, sizeof buf, "asks for pixel precision: aimed with a player's error, its least forgiving pull wins %.0f %% of the time (at least 20 %%)",
                  100 * r.aimedWin);
    out.push_back(buf);
  }
  if (r.longestTurnFrames > kLongestTurn) {
    // Given as the arguments of `pinflick-levels try`, so that the long turn can be watched again.
    std::string pulls;
    for (const Shot& s : r.longestTurnShots) {
      pulls += " " + std::to_string(s.dx) + " " + std::to_string(s.dz) + " " + std::to_string(s.delay);
    }
    std::snprintf(buf, sizeof buf, "a ball kept the player waiting %.1f s for the next (at most 6 s; %d of %d tries waited longer): try %d%s",
                  static_cast<double>(r.longestTurnFrames) / kFramesPerSecond, r.longTurnTries, r.tries, r.level, pulls.c_str());
    out.push_back(buf);
  }
  // The level's camera flag and the pins hidden from above must agree, and a mismatch is reported
  // in either direction.
  if (r.needSwitchCamera && r.hiddenFromAbove == 0) out.push_back("points to the camera button but hides no pin from the view above");
  if (!r.needSwitchCamera && r.hiddenFromAbove > 0) {
    out.push_back(std::to_string(r.hiddenFromAbove) + " pins are hidden from the view above, and mNeedSwitchCamera is not set");
  }
  if (r.hiddenSeenFromFront < r.hiddenFromAbove) {
    out.push_back(std::to_string(r.hiddenFromAbove - r.hiddenSeenFromFront) + " pins are hidden from both views");
  }
  return out;
}

void PrintReport(const LevelReport& r, std::ostream& out) {
  char buf[512];
  out << r.file << ": level " << r.level;
  if (!r.error.empty()) {
    out << ": " << r.error << "\n";
    return;
  }
  // The file name is streamed above rather than formatted here, so a long path cannot be cut by
  // the buffer. The temporary string behind c_str() lives until the call ends.
  std::snprintf(buf, sizeof buf,
                ", %d pins, %d balls: %s; random first shots win %.0f %%, score %.0f %%; its least forgiving pull under aim error wins %.0f %%; "
                "longest turn %.1f s; %d tries in %.1f s",
                r.pins, r.balls,
                r.proven ? ("won with " + std::to_string(r.fewestBalls) + " ball" + (r.fewestBalls == 1 ? "" : "s")).c_str() : "NOT PROVEN",
                100 * r.randomWin, 100 * r.randomScore, 100 * r.aimedWin, static_cast<double>(r.longestTurnFrames) / kFramesPerSecond,
                r.tries, r.seconds);
  out << buf;
  if (r.hiddenFromAbove > 0) out << "; " << r.hiddenFromAbove << " pins hidden from above, " << r.hiddenSeenFromFront << " of them seen from the front";
  out << "\n";
}

// The same figures for other programs, including those of levels with an error, with turns in
// seconds rather than frames and the problems worked out afresh from each report.
std::string ReportJson(const std::vector<LevelReport>& reports) {
  json levels = json::array();
  for (const LevelReport& r : reports) {
    json plan = json::array();
    for (const Shot& s : r.plan) plan.push_back(json{{"dx", s.dx}, {"dz", s.dz}, {"delay", s.delay}});
    levels.push_back(json{{"file", r.file},
                          {"level", r.level},
                          {"balls", r.balls},
                          {"pins", r.pins},
                          {"error", r.error},
                          {"proven", r.proven},
                          {"fewestBalls", r.fewestBalls},
                          {"plan", plan},
                          {"randomWin", r.randomWin},
                          {"randomScore", r.randomScore},
                          {"aimedWin", r.aimedWin},
                          {"longestTurnSeconds", static_cast<double>(r.longestTurnFrames) / kFramesPerSecond},
                          {"longTurnTries", r.longTurnTries},
                          {"hiddenFromAbove", r.hiddenFromAbove},
                          {"hiddenSeenFromFront", r.hiddenSeenFromFront},
                          {"needSwitchCamera", r.needSwitchCamera},
                          {"tries", r.tries},
                          {"seconds", r.seconds},
                          {"problems", FairnessProblems(r)}});
  }
  // Indented for reading, unlike the workers' messages, which must stay on one line.
  return json{{"levels", levels}}.dump(2) + "\n";
}

}  // namespace pinflick::solver
