#include "solver.h"

#include "app/session.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/data/resources.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/sdk/analytics.h"
#include "game/core/GameManager.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/ObstacleKinds.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/Effects.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/MoveXY.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <poll.h>
#include <random>
#include <optional>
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

// Pins no straight line from the view reaches past the fixed walls: three points up each pin.
// Walls that move are looked through, since the player may look again a moment later.
std::vector<bool> HiddenFrom(const glm::vec3& eye, const std::vector<Bowling*>& pins) {
  std::vector<bool> hidden;
  const auto& world = engine::PhysicsWorld::Get();
  auto blocked = [&](glm::vec3 from, const glm::vec3& to) {
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 d = to - from;
      const float dist = glm::length(d);
      if (dist < 0.05f) return false;
      const auto hit = world.Raycast(from, d / dist, dist - 0.05f, engine::LayerMask({"Wall"}));
      if (!hit) return false;
      const ObstacleItem* item = hit->gameObject ? hit->gameObject->GetComponentInParent<ObstacleItem>() : nullptr;
      if (!item || !ObstacleMoves(item->obstacleType)) return true;
      from = hit->point + d / dist * 0.02f;
    }
    return true;
  };
  for (const Bowling* pin : pins) {
    bool seen = false;
    for (float h : {0.25f, 0.55f, 0.85f})
      seen = seen || !blocked(eye, pin->transform().position() + glm::vec3(0, h, 0));
    hidden.push_back(!seen);
  }
  return hidden;
}

}  // namespace

std::string DragLine(const Shot& shot) {
  const double x0 = static_cast<double>(kPullStartX) / kScreenWidth,
               y0 = static_cast<double>(kPullStartY) / kScreenHeight;
  const double x1 = static_cast<double>(kPullStartX - shot.dx) / kScreenWidth;
  const double y1 = static_cast<double>(kPullStartY - shot.dz) / kScreenHeight;
  return "drag " + Fixed(x0) + " " + Fixed(y0) + " " + Fixed(x1) + " " + Fixed(y1) + " " +
         Fixed(static_cast<double>(kDragFrames) / kFramesPerSecond) + "\n";
}

namespace {

json ToJson(const TryResult& r) {
  return json{{"error", r.error},
              {"over", r.over},
              {"won", r.won},
              {"init", r.initPins},
              {"standing", r.standing},
              {"props", r.props},
              {"balls", r.balls},
              {"shots", r.shots},
              {"turns", r.turnFrames},
              {"hidden", r.hiddenFromAbove},
              {"front", r.hiddenSeenFromFront},
              {"camera", r.needSwitchCamera},
              {"moving", r.moving},
              {"minPull", r.minPull},
              {"script", r.script}};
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

Shot AimedShot(const Shot& planned, bool moving, int minPull, const AimModel& aim, std::mt19937_64& rng) {
  // The model's figures are for a 540 x 960 screen; a pull's pixels are the solver's screen's.
  std::normal_distribution<double> across(0.0, aim.pixels * kScreenWidth / 540.0);
  std::normal_distribution<double> along(0.0, aim.pixels * kScreenHeight / 960.0);
  std::normal_distribution<double> late(0.0, aim.seconds * kFramesPerSecond);
  Shot s = planned;
  const int meant = std::max(planned.dz, minPull);
  // The release stays on the screen; one too short launches nothing, and the player pulls again.
  do {
    s.dx = std::clamp(planned.dx + static_cast<int>(std::lround(across(rng))), kPullStartX - kScreenWidth, kPullStartX);
    s.dz = std::min(meant + static_cast<int>(std::lround(along(rng))), kPullStartY);
  } while (s.dz < minPull);
  if (moving) s.delay = std::abs(planned.delay + static_cast<int>(std::lround(late(rng))));
  return s;
}

namespace {

// A started level that serves many tries: the run stops at the level's first ready frame, and
// each try is a copy of the process from there (fork), which plays the try's shots and answers.
// A copy is the very state a fresh run reaches at that frame, so a try ends as the fresh run of
// its script does; only the start-up is saved.
struct TryServer {
  int jobs = -1;     // a try's shots a line, as JSON; its end ends the level's run
  int answers = -1;  // a try's result a line
};

// What a try sees after each frame of the game scene.
struct TryFrame {
  engine::Engine& engine;
  engine::ScriptPlayer& player;  // the run's input, which the try appends its pulls to
  int frame;                     // frames of the game scene so far, this one included
};

// Steps a driven session, calling `drive` after every frame of the game scene until it says
// stop; returns the run's exit status.
int PlaySession(const GameOptions& options, const std::function<bool(const TryFrame&)>& drive) {
  try {
    Session session(options);
    int seen = 0;
    while (session.Step()) {
      if (session.gameFrames() == seen) continue;
      seen = session.gameFrames();
      if (!drive(TryFrame{session.engine(), *session.player(), seen})) break;
    }
    return session.Finish();
  } catch (const SessionError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return e.status();
  }
}

std::vector<Shot> ShotsFromJson(const json& list) {
  std::vector<Shot> shots;
  for (const auto& s : list) shots.push_back({s.at(0), s.at(1), s.at(2)});
  return shots;
}

TryResult RunTry(const std::filesystem::path& contentDir, int level, std::vector<Shot> shots,
                 const std::filesystem::path& scratch, std::ostream* trace, const TryServer* server) {
  TryResult r;
  bool copy = false;  // this process is a server's copy, playing one try
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  std::filesystem::create_directories(scratch, ec);

  enum class Phase { Waiting, Launching, InFlight, Done } phase = Phase::Waiting;
  size_t next = 0;
  // The frame whose input step would begin a command appended now, had the player been idle
  // since its last one: the player's first step comes before the game scene's second frame.
  int free = 2;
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
  o.driven = true;
  std::function<bool(const TryFrame&)> drive = [&](const TryFrame& f) {
    GameManager* gm = GameManager::Instance.get();
    LevelConfig* lv = gm ? gm->currentLevelConfig.get() : nullptr;
    if (!gm || !lv) {
      if (f.frame > kStartFrames) r.error = "the level did not come into play";
      return r.error.empty();
    }
    const bool over = gm->mGameState == E_GameState::OverGame || gm->isReviveShow;
    const bool ready = !over && gm->mGameState == E_GameState::RunGame && gm->mCanShootBall;
    if (trace && f.frame % 6 == 0) {
      *trace << "t " << Fixed(static_cast<double>(f.frame) / kFramesPerSecond) << " state "
             << static_cast<int>(gm->mGameState) << (gm->mCanShootBall ? " ready" : "") << " pins "
             << lv->Pins().size();
      if (const BowlingBall* ball = FlickControl::mInstance ? FlickControl::mInstance->GetBowlingBall() : nullptr) {
        const glm::vec3 p = ball->transform().position();
        *trace << " ball " << Fixed(p.x) << " " << Fixed(p.y) << " " << Fixed(p.z);
      }
      *trace << "\n";
    }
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
    if (over) return finish();
    if (!ready) {
      if (f.frame > kStartFrames && r.shots == 0) r.error = "the launch never became ready";
      return r.error.empty();
    }
    if (!looked) {
      looked = true;
      // The game plays its last level for a number beyond its list: that would prove another level.
      char wanted[16];
      std::snprintf(wanted, sizeof wanted, "%03d", level);
      if (lv->levelId != wanted) {
        r.error = "level " + std::to_string(level) + " is not in the game's list (it played level " + lv->levelId + ")";
        return false;
      }
      r.initPins = lv->initHitBowlingNums;
      r.balls = lv->GetLeftBallNum();
      r.needSwitchCamera = lv->mNeedSwitchCamera;
      if (FlickControl::mInstance) {
        r.minPull = static_cast<int>(std::floor(FlickControl::mInstance->comfortZone * kScreenHeight)) + 1;
      }
      if (lv->obstacleAnchor) {
        for (const ObstacleItem* item : lv->obstacleAnchor->GetComponentsInChildren<ObstacleItem>())
          r.moving |= ObstacleMoves(item->obstacleType);
      }
      r.moving |= !lv->gameObject().GetComponentsInChildren<MoveXY>().empty() ||
                  !lv->gameObject().GetComponentsInChildren<Rotate>().empty();
      const std::vector<Bowling*> pins = lv->Pins();
      engine::GameObject* above = f.engine.scene()->Find("Views/OverLook");
      engine::GameObject* front = f.engine.scene()->Find("Views/FrontLook");
      if (above && front) {
        const auto a = HiddenFrom(above->transform().position(), pins);
        const auto b = HiddenFrom(front->transform().position(), pins);
        for (size_t i = 0; i < pins.size(); ++i) {
          if (a[i]) ++r.hiddenFromAbove;
          if (a[i] && !b[i]) ++r.hiddenSeenFromFront;
        }
      }
    }
    if (server && !copy && r.shots == 0) {
      // The server: a copy of the process per try, from this frame. A copy has this thread only,
      // so no other thread of the game may be holding a lock when it is made: the analytics
      // check's thread (the game's only other one in a headless run) is brought to its end first.
      engine::SecondAnalytics::FinishCheck();
      std::string line;
      for (;;) {
        if (!ReadLine(server->jobs, line)) return false;
        try {
          shots = ShotsFromJson(json::parse(line));
        } catch (const std::exception& e) {
          TryResult bad;
          bad.error = std::string("a try could not be read: ") + e.what();
          WriteAll(server->answers, ToJson(bad).dump() + "\n");
          continue;
        }
        const pid_t pid = fork();
        if (pid == 0) break;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          TryResult crashed;
          crashed.error = "the game crashed on this try";
          WriteAll(server->answers, ToJson(crashed).dump() + "\n");
        }
      }
      copy = true;
      close(server->jobs);
    }
    if (next >= shots.size()) return finish();
    const Shot& s = shots[next++];
    const int begin = f.frame + 1;
    // The player has been idle since `free`: played now, the wait is the delay; written down, the
    // script's wait also covers the idle frames.
    script += WaitLine(begin - free + s.delay) + DragLine(s);
    engine::ScriptParse parsed = engine::ParseScript(WaitLine(s.delay) + DragLine(s), "solver");
    f.player.Append(std::move(parsed.commands));
    // Press, the moves, release: the release's frame launches.
    const int releaseFrame = begin + s.delay + kDragFrames + 1;
    free = releaseFrame + 1;
    deadline = releaseFrame + 2;
    phase = Phase::Launching;
    return true;
  };
  auto complete = [&] {
    if (phase != Phase::Done && r.error.empty()) r.error = "the run ended before the try did";
    script += WaitLine(std::max(0, lastEvent - free + 1) + kTailFrames);
    r.script = std::move(script);
  };
  if (server) {
    // A copy answers as soon as its try has ended, and leaves the rest of the run (its teardown,
    // the store's save) undone: the server's next copy starts from the same state.
    drive = [&, step = std::move(drive)](const TryFrame& f) {
      const bool go = step(f);
      if (go || !copy) return go;
      complete();
      WriteAll(server->answers, ToJson(r).dump() + "\n");
      _exit(0);
    };
  }
  const int status = PlaySession(o, drive);
  if (status != 0 && r.error.empty()) r.error = "the run failed (exit status " + std::to_string(status) + ")";
  complete();
  std::filesystem::remove_all(scratch, ec);
  return r;
}

}  // namespace

TryResult PlayTry(const std::filesystem::path& contentDir, int level, const std::vector<Shot>& shots,
                  const std::filesystem::path& scratch, std::ostream* trace) {
  return RunTry(contentDir, level, shots, scratch, trace, nullptr);
}

// ---- the pool of worker processes ----

struct TryPool::Worker {
  pid_t pid = -1;
  int toWorker = -1;
  int fromWorker = -1;
  bool busy = false;
  size_t job = 0;
};

namespace {}  // namespace

namespace {

// A process that serves the tries of one level (RunTry's server), started by a worker.
class LevelServer {
 public:
  LevelServer(const std::filesystem::path& content, int level, const std::filesystem::path& scratch) : level_(level) {
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0) return;
    if (pipe2(up, O_CLOEXEC) != 0) {
      close(down[0]);
      close(down[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      const TryServer server{down[0], up[1]};
      const TryResult r = RunTry(content, level, {}, scratch, nullptr, &server);
      // A level that never came into play answers every try with why.
      std::string line;
      while (ReadLine(down[0], line)) WriteAll(up[1], ToJson(r).dump() + "\n");
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    if (pid_ < 0) {
      close(down[1]);
      close(up[0]);
      return;
    }
    jobs_ = down[1];
    answers_ = up[0];
  }
  ~LevelServer() {
    if (jobs_ >= 0) close(jobs_);
    if (answers_ >= 0) close(answers_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }
  LevelServer(const LevelServer&) = delete;
  LevelServer& operator=(const LevelServer&) = delete;

  int level() const { return level_; }
  // The try's answer as a line of JSON; false when the server is gone.
  bool Play(const json& shots, std::string& answer) {
    return jobs_ >= 0 && WriteAll(jobs_, shots.dump() + "\n") && ReadLine(answers_, answer);
  }

 private:
  int level_ = 0;
  pid_t pid_ = -1;
  int jobs_ = -1, answers_ = -1;
};

}  // namespace

int ServeTries(const std::filesystem::path& content) {
  // The answers go out on a copy of standard output; anything the game itself prints goes to
  // standard error instead, so that it cannot break a line of the answers.
  const int out = dup(1);
  if (out < 0 || dup2(2, 1) < 0) return 1;
  std::string pattern = (ScratchBase() / "pinflick-solve-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path scratch = std::filesystem::path(pattern) / "data";
  std::unique_ptr<LevelServer> server;
  std::string line;
  while (ReadLine(0, line)) {
    std::string answer;
    try {
      const json job = json::parse(line);
      const int level = job.at("level");
      ShotsFromJson(job.at("shots"));  // refused here, before it reaches a server
      if (!server || server->level() != level) {
        server.reset();
        server = std::make_unique<LevelServer>(content, level, scratch);
      }
      if (!server->Play(job.at("shots"), answer)) {
        // The server died on this try (a crash inside the game): that is the try's result.
        server.reset();
        TryResult r;
        r.error = "the game crashed on this try";
        answer = ToJson(r).dump();
      }
    } catch (const std::exception& e) {
      TryResult r;
      r.error = e.what();
      answer = ToJson(r).dump();
    }
    if (!WriteAll(out, answer + "\n")) break;
  }
  server.reset();
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return 0;
}

TryPool::TryPool(std::filesystem::path contentDir, int workers, std::filesystem::path workerProgram)
    : content_(std::move(contentDir)) {
  // A worker that dies makes its pipe's writes fail; that must not end this process.
  signal(SIGPIPE, SIG_IGN);
  const std::string program = workerProgram.string();
  const std::string content = content_.string();
  for (int i = 0; i < std::max(1, workers); ++i) {
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make the solver's pipes");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the solver's worker processes");
    if (pid == 0) {
      // A fresh program, not a copy of this one: whatever threads and locks this process holds
      // stay here.
      dup2(down[0], 0);
      dup2(up[1], 1);
      const char* argv[] = {program.c_str(), "--content", content.c_str(), "worker", nullptr};
      execv(program.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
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
std::vector<Shot> Grid(double maxDegrees, double stepDegrees, const std::vector<int>& pulls,
                       const std::vector<int>& delays) {
  std::vector<Shot> out;
  std::set<std::tuple<int, int, int>> seen;
  for (int dz : pulls) {
    // The fan's angles as they have always been summed: the same angles, the same tries.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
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

// Shares are counts over samples: a rule's bound is met when a share reaches it but for rounding.
constexpr double kShareSlack = 1e-9;

// The least replayed share a level must keep: more on the first levels, most on the very first.
double LeastReplayed(int level) {
  return level == 1 ? kLeastReplayedFirst : level <= kEarlyLevels ? kLeastReplayedEarly : kLeastReplayed;
}

// Orders by down(), the larger first, then by the stronger last pull. Both plans must have at
// least one pull.
bool Better(const Candidate& a, const Candidate& b) {
  if (a.result.down() != b.result.down()) return a.result.down() > b.result.down();
  return a.shots.back().dz > b.shots.back().dz;
}

}  // namespace

LevelReport Solve(TryPool& pool, int level, const std::string& file, const SolveOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const size_t triesBefore = pool.triesRun();
  LevelReport rep;
  rep.file = file;
  rep.level = level;
  std::mt19937_64 rng(options.seed * 1000003u + static_cast<uint64_t>(level));
  auto say = [&](const std::string& what) {
    if (options.progress) options.progress("level " + std::to_string(level) + ": " + what);
  };
  auto note = [&](const std::vector<Candidate>& tried) {
    for (const Candidate& c : tried) {
      if (std::any_of(c.result.turnFrames.begin(), c.result.turnFrames.end(), [](int t) { return t > kLongestTurn; })) {
        ++rep.longTurnTries;
      }
      for (size_t i = 0; i < c.result.turnFrames.size() && i < c.shots.size(); ++i) {
        if (c.result.turnFrames[i] > rep.longestTurnFrames) {
          rep.longestTurnFrames = c.result.turnFrames[i];
          rep.longestTurnShots.assign(c.shots.begin(), c.shots.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
      }
    }
  };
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
    rep.tries = static_cast<int>(pool.triesRun() - triesBefore);
    rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return rep;
  };

  // The level at rest: its pins and balls, and what the two views see.
  const Candidate probe = run({{}}, "loading").front();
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
  rep.moving = moving;
  // Moving walls are slow (a ball they catch must still come to rest on time), so a player may
  // wait a few seconds for a gap.
  const std::vector<int> firstDelays =
      moving ? std::vector<int>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180} : std::vector<int>{0};
  const std::vector<int> laterDelays = moving ? std::vector<int>{0, 30, 60, 90, 120, 150} : std::vector<int>{0};

  // Random first shots, as a new player might pull: anywhere within 20 degrees of straight ahead,
  // any strength, any moment within three seconds.
  std::vector<std::vector<Shot>> randomPlans;
  std::uniform_real_distribution<double> angle(-20.0, 20.0);
  const int weakest = std::clamp(probe.result.minPull, 1, kMaxPull);
  std::uniform_int_distribution<int> pull(weakest, kMaxPull), delay(0, 3 * kFramesPerSecond);
  for (int i = 0; i < options.randomShots; ++i) {
    const int dz = pull(rng);
    randomPlans.push_back({{DxFor(angle(rng), dz), dz, moving ? delay(rng) : 0}});
  }
  std::vector<Candidate> all = run(randomPlans, "random shots");
  int wins = 0, scores = 0;
  for (const Candidate& c : all) {
    wins += c.result.won;
    scores += c.result.down() > 0;
  }
  rep.randomWin = static_cast<double>(wins) / std::max(1, options.randomShots);
  rep.randomScore = static_cast<double>(scores) / std::max(1, options.randomShots);

  std::vector<std::vector<Shot>> grid;
  for (const Shot& s : Grid(20.0, 0.5, Strengths(weakest, 4), firstDelays)) grid.push_back({s});
  for (Candidate& c : run(grid, "first ball")) all.push_back(std::move(c));

  // The whole plan replayed under the aim model, every pull aimed, no re-planning: the share of
  // `samples` draws that win.
  auto replayedShare = [&](const std::vector<Shot>& plan, int samples, std::mt19937_64& draw,
                           const std::string& stage) {
    std::vector<std::vector<Shot>> aimed;
    for (int i = 0; i < samples; ++i) {
      std::vector<Shot> p;
      for (const Shot& s : plan) p.push_back(AimedShot(s, moving, weakest, options.aim, draw));
      aimed.push_back(std::move(p));
    }
    int ok = 0;
    for (const Candidate& c : run(aimed, stage)) ok += c.result.won;
    return static_cast<double>(ok) / std::max(1, samples);
  };
  // A player sees where each ball went before pulling the next, so pull `k` of a plan is also
  // aimed on its own, the others as planned; after a pull that went astray the player may follow
  // up as another winning plan does.
  auto aloneShare = [&](const std::vector<Shot>& plan, size_t k, const std::vector<Candidate>& winners, int samples,
                        std::mt19937_64& draw) {
    std::vector<std::vector<Shot>> aimed;
    for (int i = 0; i < samples; ++i) {
      std::vector<Shot> p = plan;
      p[k] = AimedShot(p[k], moving, weakest, options.aim, draw);
      aimed.push_back(std::move(p));
    }
    const std::vector<Candidate> tried = run(aimed, "pull " + std::to_string(k + 1) + " alone");
    int ok = 0;
    std::vector<size_t> missed;
    for (size_t i = 0; i < tried.size(); ++i) {
      if (tried[i].result.won) {
        ++ok;
      } else if (k + 1 < plan.size() && tried[i].result.error.empty() && !tried[i].result.over) {
        missed.push_back(i);
      }
    }
    std::vector<std::vector<Shot>> followUps;
    for (const Candidate& o : winners) {
      if (o.shots.size() <= k + 1 || o.shots == plan) continue;
      std::vector<Shot> rest(o.shots.begin() + static_cast<std::ptrdiff_t>(k) + 1, o.shots.end());
      if (std::find(followUps.begin(), followUps.end(), rest) == followUps.end()) followUps.push_back(std::move(rest));
    }
    if (!missed.empty() && !followUps.empty()) {
      std::vector<std::vector<Shot>> rescues;
      for (size_t i : missed) {
        for (const auto& rest : followUps) {
          std::vector<Shot> p(aimed[i].begin(), aimed[i].begin() + static_cast<std::ptrdiff_t>(k) + 1);
          p.insert(p.end(), rest.begin(), rest.end());
          rescues.push_back(std::move(p));
        }
      }
      const std::vector<Candidate> again = run(rescues, "pull " + std::to_string(k + 1) + " alone, followed up");
      for (size_t m = 0; m < missed.size(); ++m) {
        bool saved = false;
        for (size_t f = 0; f < followUps.size(); ++f) saved |= again[m * followUps.size() + f].result.won;
        ok += saved;
      }
    }
    return static_cast<double>(ok) / std::max(1, samples);
  };

  // The plan is chosen on draws of the search's own; its figures come from draws of their own.
  double chosenShare = -1;
  std::vector<Candidate> chosenWinners;
  for (int ball = 1; ball <= rep.balls; ++ball) {
    std::vector<Candidate> winners;
    for (const Candidate& c : all) {
      if (c.result.error.empty() && c.result.won && static_cast<int>(c.shots.size()) == ball) winners.push_back(c);
    }
    if (!winners.empty()) {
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
          if (std::abs(a.dx - b.dx) <= 10 && std::abs(a.dz - b.dz) <= 50 && std::abs(a.delay - b.delay) <= 20) ++n;
        }
        ranked.push_back({-n, i});
      }
      std::stable_sort(ranked.begin(), ranked.end());
      std::vector<Candidate> sorted;
      for (const auto& [n, i] : ranked) sorted.push_back(winners[i]);
      winners = std::move(sorted);
      winners.resize(std::min<size_t>(winners.size(), 5));
      for (const Candidate& w : winners) {
        const double share = replayedShare(w.shots, options.chooseSamples, rng, "choosing a plan");
        if (share > chosenShare) {
          chosenShare = share;
          rep.plan = w.shots;
          rep.script = w.result.script;
          chosenWinners = winners;
        }
        if (share >= 0.8) break;
      }
      // A plan that asks for precision may have a steadier one with a ball more.
      if (chosenShare >= LeastReplayed(level)) break;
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
      if (beam.size() < static_cast<size_t>(options.beam) &&
          outcomes.insert({c.result.standing, c.result.props}).second) {
        beam.push_back(c);
      }
    }
    for (const Candidate& c : alive) {
      if (beam.size() >= static_cast<size_t>(options.beam)) break;
      if (std::none_of(beam.begin(), beam.end(), [&](const Candidate& b) { return b.shots == c.shots; }))
        beam.push_back(c);
    }
    std::vector<std::vector<Shot>> plans;
    for (const Candidate& b : beam) {
      for (const Shot& s : Grid(20.0, 1.0, Strengths(weakest, 3), laterDelays)) {
        auto p = b.shots;
        p.push_back(s);
        plans.push_back(std::move(p));
      }
    }
    all = run(plans, "ball " + std::to_string(ball + 1));
  }
  if (rep.proven) {
    std::seed_seq own{options.seed, static_cast<uint64_t>(level), uint64_t{0xA1A1}};
    std::mt19937_64 draw(own);
    rep.samples = options.measureSamples;
    rep.replayed = replayedShare(rep.plan, rep.samples, draw, "the plan replayed");
    for (size_t k = 0; k < rep.plan.size(); ++k)
      rep.alone.push_back(aloneShare(rep.plan, k, chosenWinners, rep.samples, draw));
  }
  return finish();
}

namespace {

// The game scene's list of level templates.
json LevelList(const std::filesystem::path& contentDir) {
  const auto scene = engine::Resources::ReadJson(contentDir / "scenes/game.json", "scenes/game.json");
  for (const auto& object : scene.at("objects")) {
    for (const auto& c : object.value("components", json::array())) {
      if (c.value("type", std::string()) == "TemplateManager") return c.at("levelTemplates");
    }
  }
  return json::array();
}

}  // namespace

int CatalogueLevel(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
  std::error_code ec;
  const auto wanted = std::filesystem::weakly_canonical(file, ec);
  const json list = LevelList(contentDir);
  for (size_t i = 0; i < list.size(); ++i) {
    const auto path =
        std::filesystem::weakly_canonical(contentDir / "templates" / (list[i].get<std::string>() + ".json"), ec);
    if (path == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

int CatalogueSize(const std::filesystem::path& contentDir) { return static_cast<int>(LevelList(contentDir).size()); }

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
  }
  if (r.longestTurnFrames > kLongestTurn) {
    // Given as the arguments of `pinflick-levels try`, so that the long turn can be watched again.
    std::string pulls;
    for (const Shot& s : r.longestTurnShots) {
      pulls += " " + std::to_string(s.dx) + " " + std::to_string(s.dz) + " " + std::to_string(s.delay);
    }
    std::snprintf(
        buf, sizeof buf,
        "a ball kept the player waiting %.1f s for the next (at most 6 s; %d of %d tries waited longer): try %d%s",
        static_cast<double>(r.longestTurnFrames) / kFramesPerSecond, r.longTurnTries, r.tries, r.level, pulls.c_str());
    out.push_back(buf);
  }
  if (r.needSwitchCamera && r.hiddenFromAbove == 0)
    out.push_back("points to the camera button but hides no pin from the view above");
  if (!r.needSwitchCamera && r.hiddenFromAbove > 0) {
    out.push_back(std::to_string(r.hiddenFromAbove) +
                  " pins are hidden from the view above, and mNeedSwitchCamera is not set");
  }
  if (r.hiddenSeenFromFront < r.hiddenFromAbove) {
    out.push_back(std::to_string(r.hiddenFromAbove - r.hiddenSeenFromFront) + " pins are hidden from both views");
  }
  return out;
}

std::vector<std::string> AimProblems(const LevelReport& r) {
  std::vector<std::string> out;
  if (!r.error.empty() || !r.proven) return out;
  char buf[256];
  const double least = LeastReplayed(r.level);
  auto won = [&](double share) { return static_cast<int>(std::lround(share * r.samples)); };
  if (r.replayed < least - kShareSlack) {
    std::snprintf(
        buf, sizeof buf,
        "level %d: replayed %.0f %% (at least %.0f %%): its plan, every pull aimed by a thumb, won %d of %d tries",
        r.level, 100 * r.replayed, 100 * least, won(r.replayed), r.samples);
    out.push_back(buf);
  }
  for (size_t k = 0; k < r.alone.size(); ++k) {
    if (r.alone[k] >= kLeastAlone - kShareSlack) continue;
    std::snprintf(buf, sizeof buf,
                  "level %d: alone %.0f %%: pull %zu of %zu, aimed by a thumb with the others as planned, won %d of %d "
                  "tries (at least %.0f %%)",
                  r.level, 100 * r.alone[k], k + 1, r.alone.size(), won(r.alone[k]), r.samples, 100 * kLeastAlone);
    out.push_back(buf);
  }
  return out;
}

std::vector<CurveProblem> CurveProblems(const std::vector<LevelReport>& reports, int levelCount) {
  std::vector<CurveProblem> out;
  std::vector<std::optional<double>> replayed(static_cast<size_t>(std::max(levelCount, 0)) + 1);
  for (const LevelReport& r : reports) {
    if (r.level >= 1 && r.level <= levelCount)
      replayed[static_cast<size_t>(r.level)] = r.proven && r.error.empty() ? r.replayed : 0.0;
  }
  char buf[256];
  for (int n = 1; n <= levelCount; ++n) {
    if (!replayed[static_cast<size_t>(n)]) continue;
    // The six nearest levels of the game, the nearer first and, as near, the earlier.
    std::vector<int> near;
    for (int m = 1; m <= levelCount; ++m) {
      if (m != n) near.push_back(m);
    }
    std::stable_sort(near.begin(), near.end(), [n](int a, int b) { return std::abs(a - n) < std::abs(b - n); });
    near.resize(std::min<size_t>(near.size(), kNeighbours));
    if (near.empty() || std::any_of(near.begin(), near.end(), [&](int m) { return !replayed[static_cast<size_t>(m)]; }))
      continue;
    double sum = 0;
    for (int m : near) sum += *replayed[static_cast<size_t>(m)];
    const double mean = sum / static_cast<double>(near.size());
    const double own = *replayed[static_cast<size_t>(n)];
    if (own < mean - kMostBelowNeighbours - kShareSlack) {
      std::snprintf(buf, sizeof buf,
                    "level %d: replayed %.0f %%, %.0f points below the mean of its %zu nearest levels (%.0f %%; at "
                    "most 20 points)",
                    n, 100 * own, 100 * (mean - own), near.size(), 100 * mean);
      out.push_back({n, buf});
    }
  }
  if (levelCount >= kLateFrom) {
    double sum = 0;
    bool all = true;
    for (int n = kLateFrom; n <= levelCount; ++n) {
      all = all && replayed[static_cast<size_t>(n)].has_value();
      sum += replayed[static_cast<size_t>(n)].value_or(0.0);
    }
    const double mean = sum / (levelCount - kLateFrom + 1);
    if (all && (mean < kLateLeast - kShareSlack || mean > kLateMost + kShareSlack)) {
      std::snprintf(buf, sizeof buf, "levels %d-%d: mean replayed %.0f %% (between %.0f %% and %.0f %%)", kLateFrom,
                    levelCount, 100 * mean, 100 * kLateLeast, 100 * kLateMost);
      out.push_back({0, buf});
    }
  }
  return out;
}

std::vector<std::string> ReadLevelNotes(const std::filesystem::path& file) {
  std::vector<std::string> notes;
  try {
    const json j = engine::Resources::ReadJson(file, file.generic_string());
    for (const auto& e : j.at("levels")) {
      const int level = e.at("level").get<int>();
      if (level < 1 || level > 100000) continue;
      if (notes.size() <= static_cast<size_t>(level)) notes.resize(static_cast<size_t>(level) + 1);
      notes[static_cast<size_t>(level)] = e.at("note").get<std::string>();
    }
  } catch (const std::exception&) {
    return {};
  }
  return notes;
}

void PrintReport(const LevelReport& r, std::ostream& out) {
  char buf[512];
  out << r.file << ": level " << r.level;
  if (!r.error.empty()) {
    out << ": " << r.error << "\n";
    return;
  }
  std::string alone;
  for (double a : r.alone) alone += (alone.empty() ? "" : " ") + std::to_string(static_cast<int>(std::lround(100 * a)));
  std::snprintf(
      buf, sizeof buf,
      ", %d pins, %d balls: %s; random first shots win %.0f %%, score %.0f %%; aimed by a thumb (%d tries each) the "
      "plan "
      "replayed wins %.0f %%, each pull alone %s %%; longest turn %.1f s; %d tries in %.1f s",
      r.pins, r.balls,
      r.proven ? ("won with " + std::to_string(r.plan.size()) + " ball" + (r.plan.size() == 1 ? "" : "s")).c_str()
               : "NOT PROVEN",
      100 * r.randomWin, 100 * r.randomScore, r.samples, 100 * r.replayed, alone.empty() ? "-" : alone.c_str(),
      static_cast<double>(r.longestTurnFrames) / kFramesPerSecond, r.tries, r.seconds);
  out << buf;
  if (r.hiddenFromAbove > 0)
    out << "; " << r.hiddenFromAbove << " pins hidden from above, " << r.hiddenSeenFromFront
        << " of them seen from the front";
  out << "\n";
}

std::string ReportJson(const std::vector<LevelReport>& reports, int levelCount) {
  const std::vector<CurveProblem> curve = CurveProblems(reports, levelCount);
  json levels = json::array();
  for (const LevelReport& r : reports) {
    json plan = json::array();
    for (const Shot& s : r.plan) plan.push_back(json{{"dx", s.dx}, {"dz", s.dz}, {"delay", s.delay}});
    std::vector<std::string> aim = AimProblems(r);
    for (const CurveProblem& c : curve) {
      if (c.level == r.level) aim.push_back(c.text);
    }
    levels.push_back(json{{"file", r.file},
                          {"level", r.level},
                          {"note", r.note},
                          {"breather", r.note == "breather"},
                          {"balls", r.balls},
                          {"pins", r.pins},
                          {"error", r.error},
                          {"proven", r.proven},
                          {"fewestBalls", r.fewestBalls},
                          {"plan", plan},
                          {"moving", r.moving},
                          {"randomWin", r.randomWin},
                          {"randomScore", r.randomScore},
                          {"replayed", r.replayed},
                          {"alone", r.alone},
                          {"samples", r.samples},
                          {"longestTurnSeconds", static_cast<double>(r.longestTurnFrames) / kFramesPerSecond},
                          {"longTurnTries", r.longTurnTries},
                          {"hiddenFromAbove", r.hiddenFromAbove},
                          {"hiddenSeenFromFront", r.hiddenSeenFromFront},
                          {"needSwitchCamera", r.needSwitchCamera},
                          {"tries", r.tries},
                          {"seconds", r.seconds},
                          {"problems", FairnessProblems(r)},
                          {"aimProblems", aim}});
  }
  json overall = json::array();
  for (const CurveProblem& c : curve) {
    if (c.level == 0) overall.push_back(c.text);
  }
  return json{{"levels", levels}, {"curveProblems", overall}}.dump(2) + "\n";
}

}  // namespace pinflick::solver
