// The level solver: plays a level with the game's own code, headless and in-process, from a fresh
// run for every try (the game is deterministic, so a sequence of shots is replayed from the start
// rather than snapshotted), and searches the player's pulls for a win within the level's balls.
//
// A try is exactly what `pinflick --headless --level N --autostart --script FILE` does with the
// script the try writes out, so a winning try's script replays to the same win.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pinflick::solver {

// The headless screen, in pixels, and where every pull starts (centre, 60 % up the screen).
inline constexpr int kScreenWidth = 540;
inline constexpr int kScreenHeight = 960;
inline constexpr int kPullStartX = 270;
inline constexpr int kPullStartY = 576;
// A pull launches only beyond a tenth of the screen's height; beyond a quarter it launches no harder.
inline constexpr int kMinPull = kScreenHeight / 10 + 1;  // with the default comfort zone
inline constexpr int kMaxPull = kScreenHeight / 4;
// The finger's movement of a pull, in frames (a tenth of a second).
inline constexpr int kDragFrames = 6;
inline constexpr int kFramesPerSecond = 60;
inline constexpr int kLongestTurn = 6 * kFramesPerSecond;  // the longest a player should wait for the next ball

// A person's thumb: where a release lands and when it comes, around where and when it was meant.
// Errors are Gaussian, on each axis of the release point of a 540 x 960 screen (scaled with the
// screen) and, on a level where something moves, on the release's moment. A release cannot come
// before the ball is ready, so an early error folds to late; a pull too short to launch is
// pulled again.
struct AimModel {
  double pixels = 8.0;    // standard deviation of the release point on each axis, 540 x 960 pixels
  double seconds = 0.15;  // standard deviation of the release's moment
};

// What a level must keep under the aim model, the plan replayed whole and each pull alone.
inline constexpr double kLeastReplayed = 0.25;
inline constexpr double kLeastReplayedEarly = 0.5;  // levels 1 to 10
inline constexpr int kEarlyLevels = 10;
inline constexpr double kLeastReplayedFirst = 0.7;  // level 1
inline constexpr double kLeastAlone = 0.5;
// The difficulty curve: no level's replayed share this far below the mean of its six nearest
// levels, and the last levels' mean replayed share within a band.
inline constexpr double kMostBelowNeighbours = 0.2;
inline constexpr int kNeighbours = 6;
inline constexpr int kLateFrom = 61;
inline constexpr double kLateLeast = 0.25;
inline constexpr double kLateMost = 0.45;

// One pull of the player's.
struct Shot {
  int dx = 0;     // sideways, pixels, start minus end: positive launches to the right (+x)
  int dz = 0;     // backwards (down the screen), pixels: the shortest launching pull to kMaxPull
  int delay = 0;  // frames from the launch being ready to the finger going down
  bool operator==(const Shot&) const = default;
};

// One pull as a thumb plays it, meaning `planned`; `moving` says whether its moment matters.
Shot AimedShot(const Shot& planned, bool moving, int minPull, const AimModel& aim, std::mt19937_64& rng);

// What one try did.
struct TryResult {
  std::string error;  // set when the try could not be played (the level does not load, ...)
  bool over = false;  // the level ended (won, lost, or the revive offer came up)
  bool won = false;
  int initPins = 0;
  int standing = 0;             // pins still standing at the end of the try
  int props = 0;                // bombs and breakables still whole at the end of the try
  int balls = 0;                // the level's balls
  int shots = 0;                // shots launched
  std::vector<int> turnFrames;  // per launched shot: frames from the release to the next ball (or the end)
  int hiddenFromAbove = 0;      // pins no line of sight from the view above reaches
  int hiddenSeenFromFront = 0;  // ... of which the front view sees
  bool needSwitchCamera = false;
  bool moving = false;     // something of the level moves by itself, so when to shoot matters
  int minPull = kMinPull;  // the shortest pull that launches, from the launch control's comfort zone
  std::string script;      // the try's input, for `pinflick --script`
  int down() const { return initPins - standing; }
};

// Plays `shots` on level `level` of the catalogue in `contentDir`, in a fresh run whose store lives
// in `scratch` (emptied first). Stops when the level is over, or when the launch is ready again
// after the last shot.
// With `trace`, every tenth of a second of the try is a line there: the ball, the gate, the pins.
TryResult PlayTry(const std::filesystem::path& contentDir, int level, const std::vector<Shot>& shots,
                  const std::filesystem::path& scratch, std::ostream* trace = nullptr);

// Tries run in parallel, in worker processes started when the pool is made: each runs
// `workerProgram --content DIR worker` (pinflick-levels), which serves tries with ServeTries in a
// scratch folder of its own. Results come back in the order of the jobs.
class TryPool {
 public:
  struct Job {
    int level = 0;
    std::vector<Shot> shots;
  };
  TryPool(std::filesystem::path contentDir, int workers, std::filesystem::path workerProgram);
  ~TryPool();
  TryPool(const TryPool&) = delete;
  TryPool& operator=(const TryPool&) = delete;

  // `progress` is called as results come in, with the number done.
  std::vector<TryResult> Run(const std::vector<Job>& jobs, const std::function<void(size_t done)>& progress = {});
  int workers() const { return static_cast<int>(workers_.size()); }
  size_t triesRun() const { return tries_; }

 private:
  struct Worker;
  std::filesystem::path content_;
  std::vector<std::unique_ptr<Worker>> workers_;
  size_t tries_ = 0;
};

// A worker's life: reads a job a line on standard input, plays it, answers a line on standard
// output, until its input ends. Returns the process's exit status.
int ServeTries(const std::filesystem::path& contentDir);

struct SolveOptions {
  int randomShots = 240;     // random first shots measured
  int chooseSamples = 40;    // replays under the aim model that choose among winning plans
  int measureSamples = 200;  // replays under the aim model behind each reported figure, drawn anew
  AimModel aim;
  int beam = 6;  // partial results carried to the next ball
  uint64_t seed = 1;
  std::function<void(const std::string&)> progress;  // a short line on the search's progress
};

struct LevelReport {
  std::string file;
  int level = 0;
  int balls = 0;
  int pins = 0;
  std::string error;  // the level could not be played
  bool proven = false;
  std::vector<Shot> plan;  // the winning pulls
  std::string script;      // ... as a script that replays them
  int fewestBalls = 0;     // the fewest balls of a win the search found
  double randomWin = 0;    // share of random first shots that win
  double randomScore = 0;  // ... that knock at least one pin down
  bool moving = false;     // something moves, so the aim model errs in time as well
  // Measured under the aim model on samples of their own, not those that chose the plan:
  double replayed = 0;                 // share of wins with every pull of the plan aimed, no re-planning
  std::vector<double> alone;           // per pull: share of wins with that pull aimed, the others as planned,
                                       // following up as another winning plan does after a miss
  int samples = 0;                     // samples behind each figure
  std::string note;                    // the designer's note of the level, "breather" for a breather
  int longestTurnFrames = 0;           // the longest wait from a release to the next ball, over every try
  std::vector<Shot> longestTurnShots;  // the pulls of the try that waited longest, up to that turn
  int longTurnTries = 0;               // tries in which a turn lasted more than 6 s
  int hiddenFromAbove = 0;
  int hiddenSeenFromFront = 0;
  bool needSwitchCamera = false;
  int tries = 0;
  double seconds = 0;
};

// Searches level `level` (its file `file`, for the report) with the pool.
LevelReport Solve(TryPool& pool, int level, const std::string& file, const SolveOptions& options);

// The catalogue's level number of a level file: its position in the game scene's list, or 0.
int CatalogueLevel(const std::filesystem::path& contentDir, const std::filesystem::path& file);
// The number of levels in the game scene's list.
int CatalogueSize(const std::filesystem::path& contentDir);

// What makes a level fair to ship, beyond being winnable; each failed rule is one line.
std::vector<std::string> FairnessProblems(const LevelReport& report);

// What a level breaks of the aim rules (replayed and alone shares), one line each naming the
// figure.
std::vector<std::string> AimProblems(const LevelReport& report);

// The difficulty curve's rules over the levels reported, one line each naming the level and the
// figure: a level against its six nearest (checked only when all six were measured) and the mean
// of the last levels (when all of them were). `levelCount` is the number of levels of the game.
struct CurveProblem {
  int level = 0;  // 0 for a rule over many levels
  std::string text;
};
std::vector<CurveProblem> CurveProblems(const std::vector<LevelReport>& reports, int levelCount);

// The designer's note of each level (tools/level_notes.json, written by level_design.py), by level
// number; nothing when the file cannot be read.
std::vector<std::string> ReadLevelNotes(const std::filesystem::path& file);

void PrintReport(const LevelReport& report, std::ostream& out);
// The reports as JSON, each level with its problems, the aim rules' apart; `levelCount` as for
// CurveProblems.
std::string ReportJson(const std::vector<LevelReport>& reports, int levelCount);

// A shot as the drag command of a script.
std::string DragLine(const Shot& shot);

}  // namespace pinflick::solver
