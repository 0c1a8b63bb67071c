// pinflick-levels: the level authors' tool.
//   pinflick-levels rebuild FILE...     rebuild each level from the current templates, written back
//   pinflick-levels validate [DIR]      check every level of DIR (default: the game's levels) and
//                                       prove each winnable with its balls
//   pinflick-levels solve FILE...       search winning pulls; print the report and a replayable script
//   pinflick-levels sheet OUT.png       every level seen from above, numbered, in one contact sheet
//   pinflick-levels chart REPORT OUT.png  the solver's report as a chart of how hard each level is
#include "chart.h"
#include "levels_tool.h"
#include "sheet.h"
#include "solver.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pinflick::solver::LevelReport;

// The search's progress, on one line of a terminal; nothing when standard error is not one.
class ProgressLine {
 public:
  // Descriptor 2 is standard error. It is asked once, so output sent to a file or a pipe never
  // receives the control sequences below.
  ProgressLine() : on_(isatty(2) != 0) {}
  void Show(const std::string& text) {
    if (!on_) return;
    // Returns to the start of the line and erases it, so that a shorter text leaves no tail of a
    // longer one. Without a newline the stream has to be flushed for the text to show at once.
    std::cerr << "\r\033[K" << text << std::flush;
  }
  void Clear() {
    if (on_) std::cerr << "\r\033[K" << std::flush;
  }

 private:
  bool on_;
};

// What the levels of one run share: the pool of tries, started once and reused, and the reports,
// which pile up in solving order for the difficulty curve and the JSON file. main fills in the
// settings before the first Solve.
struct SolverRun {
  fs::path content;
  int jobs = 0;
  fs::path scriptDir;              // winning scripts go here as NNN.txt
  // The index is the level's number itself, not the number less one.
  std::vector<std::string> notes;  // the designer's note of each level, by number
  std::vector<LevelReport> reports;
  std::unique_ptr<pinflick::solver::TryPool> pool;
  ProgressLine progress;

  // Solves one level and records its report whatever the outcome, so a level that is not in the
  // list or not proven still appears in `reports`. The caller gets a copy for printing.
  LevelReport Solve(const fs::path& file) {
    // Created on first use, so a run that proves nothing starts no pool. /proc/self/exe is Linux's
    // link to the running program; the pool gets its target because the tries are served by this
    // same program under its `worker` command.
    if (!pool) pool = std::make_unique<pinflick::solver::TryPool>(content, jobs, fs::read_symlink("/proc/self/exe"));
    LevelReport r;
    const int level = pinflick::solver::CatalogueLevel(content, file);
    // 0 stands for a file the game's list does not contain; the report then carries only the file
    // and the error, and no search is made.
    if (level == 0) {
      r.file = file.lexically_normal().generic_string();
      r.error = "not in the game's level list (scenes/game.json of " + content.generic_string() + ")";
    } else {
      pinflick::solver::SolveOptions o;
      // The callback holds `this`, so the SolverRun must stay where it is while the search runs.
      o.progress = [this](const std::string& line) { progress.Show(line); };
      r = pinflick::solver::Solve(*pool, level, file.lexically_normal().generic_string(), o);
      // Missing or short notes are no error; the report's note is just left as it is.
      if (static_cast<size_t>(level) < notes.size()) r.note = notes[static_cast<size_t>(level)];
    }
    // Wipes the progress text before anything else is printed, or the next message would continue
    // on its line.
    progress.Clear();
    if (!scriptDir.empty() && r.proven) {
      std::error_code ec;
      fs::create_directories(scriptDir, ec);
      char name[32];
      // Padded to three digits so that names sort by number: level 7 becomes 007.txt. Larger
      // numbers simply get longer, and the buffer has room for any int.
      std::snprintf(name, sizeof name, "%03d.txt", r.level);
      std::ofstream(scriptDir / name) << r.script;
    }
    reports.push_back(r);
    return r;
  }
};

}  // namespace

// Declares every command first, parses once, then runs the one chosen. Option variables are bound
// by reference and hold their defaults until the parse, so nothing may be copied out of them
// earlier.
int main(int argc, char** argv) {
  CLI::App app{"pinflick-levels: build and check Pinflick's levels"};
  // Exactly one command must be given; the final else below relies on this to mean `validate`.
  app.require_subcommand(1);
  std::string content = PF_SOURCE_CONTENT_DIR;
  app.add_option("--content", content, "the game's content folder");
  auto* rebuild = app.add_subcommand("rebuild", "rebuild level files from the current templates, written back");
  // Bound to both `rebuild` and `solve`; only one of them can run, so they never mix.
  std::vector<std::string> files;
  rebuild->add_option("FILE", files, "level files")->required();
  auto* validate = app.add_subcommand("validate", "check every level of a folder and prove each winnable");
  std::string dir;
  validate->add_option("DIR", dir, "folder of level files");
  auto* solve = app.add_subcommand("solve", "search winning pulls for levels of the game's list");
  solve->add_option("FILE", files, "level files")->required();
  SolverRun run;
  // hardware_concurrency() may return 0 when the count is unknown; at least one worker is kept.
  run.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string report, scripts, notes = PF_SOURCE_TOOLS_DIR "/level_notes.json";
  // Both commands write to the same variables, so everything after the parse can ignore which of
  // them was given.
  for (auto* sub : {validate, solve}) {
    sub->add_option("--notes", notes,
                    "the designer's notes of the levels (level_design.py writes them), for the report");
    sub->add_option("--jobs,-j", run.jobs, "worker processes (default: one per core)")->check(CLI::Range(1, 1024));
    sub->add_option("--report", report, "write every level's report here as JSON");
    sub->add_option("--scripts", scripts, "write each winning script here as NNN.txt");
  }
  auto* tryShots = app.add_subcommand("try", "play pulls on a level of the game's list and tell what they did");
  int tryLevel = 0;
  std::vector<int> pulls;
  tryShots->add_option("LEVEL", tryLevel, "the level's number")->required()->check(CLI::PositiveNumber);
  tryShots->add_option("PULLS", pulls, "DX DZ DELAY per shot: pixels sideways and back, frames of waiting");
  bool trace = false;
  tryShots->add_flag("--trace", trace, "print the ball, the gate and the pins every tenth of a second");
  auto* worker = app.add_subcommand(
      "worker", "serve the solver's tries on standard input and output (started by solve and validate)");
  // An empty group name hides the command from the help, as it is started by the program and not
  // by hand.
  worker->group("");
  bool structureOnly = false;
  validate->add_flag("--no-solve", structureOnly, "check the files' structure only, without proving them winnable");
  bool strict = false;
  validate->add_flag("--strict", strict, "fail on the aim rules and the difficulty curve too, not only report them");
  int spread = 1;
  validate
      ->add_option("--spread", spread,
                   "prove only every Nth level (1, 1+N, ...) and the last; check the rest's structure")
      ->check(CLI::Range(1, 1000));
  // -- The authors' pictures: sheet and chart (sheet.h, chart.h). --
  auto* sheet = app.add_subcommand("sheet", "every level of the game's list seen from above, in one contact sheet");
  pinflick::sheet::SheetOptions sheetOptions;
  sheetOptions.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string sheetOut;
  sheet->add_option("OUT", sheetOut, "the PNG to write")->required();
  sheet->add_option("--levels", sheetOptions.levels, "only levels N-M (or level N)");
  sheet
      ->add_option("--style", sheetOptions.style,
                   "every level in one visual style: green, yellow, blue, purple or white")
      ->check(CLI::IsMember({"green", "yellow", "blue", "purple", "white"}));
  sheet->add_option("--columns", sheetOptions.columns, "tiles a row (default 10)")->check(CLI::Range(1, 200));
  sheet->add_option("--jobs,-j", sheetOptions.jobs, "levels drawn at once (default: one per core)")
      ->check(CLI::Range(1, 1024));
  sheet->add_option("--frames", sheetOptions.frames, "frames of play before the picture (default 45)")
      ->check(CLI::Range(1, 100000));
  auto* chart = app.add_subcommand("chart", "draw the solver's JSON report as a chart of how hard each level is");
  std::string chartReport, chartOut;
  chart->add_option("REPORT", chartReport, "the report of validate or solve --report")->required();
  chart->add_option("OUT", chartOut, "the PNG to write")->required();
  // -- end of sheet and chart --
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for --help arrives here as well; exit() prints the help or the error and returns the
    // matching status.
    return app.exit(e);
  }
  // -- Sheet and chart. --
  if (*sheet) {
    // Copied only now, because --content may have replaced the default during the parse.
    sheetOptions.contentDir = content;
    sheetOptions.out = sheetOut;
    return pinflick::sheet::DrawSheet(sheetOptions, std::cout, std::cerr);
  }
  if (*chart) return pinflick::chart::DrawChartFile(chartReport, chartOut, content, std::cout, std::cerr);
  // -- end of sheet and chart --
  if (*rebuild) {
    std::vector<fs::path> paths(files.begin(), files.end());
    // The count is reduced to 0 or 1: an exit status keeps only its low 8 bits, so 256 failures
    // would otherwise pass for success.
    return pinflick::RebuildLevels(content, paths, std::cout, std::cerr) == 0 ? 0 : 1;
  }
  run.content = content;
  // Standard output carries the answers to the solver here, so nothing may be printed to it before
  // this point.
  if (*worker) return pinflick::solver::ServeTries(content);
  if (*tryShots) {
    // An incomplete last shot is refused before anything is played, which also keeps the loop
    // below from reading past the end. `0 200 0 15 180 30` makes two shots, {0, 200, 0} and {15,
    // 180, 30}.
    if (pulls.size() % 3 != 0) {
      std::cerr << "pinflick-levels: try: PULLS come in threes (DX DZ DELAY)\n";
      return 2;
    }
    std::vector<pinflick::solver::Shot> shots;
    for (size_t i = 0; i < pulls.size(); i += 3) shots.push_back({pulls[i], pulls[i + 1], pulls[i + 2]});
    // A writable array, because mkdtemp puts the chosen name in place of the X's. Each try gets a
    // fresh folder, so runs at the same time do not share their data.
    char folder[] = "/tmp/pinflick-try-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const auto r =
        pinflick::solver::PlayTry(content, tryLevel, shots, fs::path(folder) / "data", trace ? &std::cout : nullptr);
    std::error_code ec;
    // Done after the play has returned, since its data lies inside the folder. A failed removal is
    // ignored and does not change the result.
    fs::remove_all(folder, ec);
    if (!r.error.empty()) std::cerr << "pinflick-levels: try: " << r.error << "\n";
    // `won` is tested first, so a game that is both won and over is called won.
    std::cout << (r.won    ? "won"
                  : r.over ? "lost"
                           : "in play")
              << ": " << r.down() << " of " << r.initPins << " pins down, " << r.shots << " of " << r.balls
              << " balls; turns (s):";
    for (int t : r.turnFrames) std::cout << " " << static_cast<double>(t) / pinflick::solver::kFramesPerSecond;
    if (r.hiddenFromAbove > 0 || r.needSwitchCamera) {
      std::cout << "; " << r.hiddenFromAbove << " pins hidden from the view above, " << r.hiddenSeenFromFront
                << " of them seen from the front";
    }
    std::cout << "\n" << r.script;
    // The status tells whether the try could be played, not how it ended: a lost game without an
    // error still returns 0.
    return r.error.empty() ? 0 : 1;
  }
  run.scriptDir = scripts;
  run.notes = pinflick::solver::ReadLevelNotes(notes);
  int failed = 0;
  // The aim rules and the curve are reported, naming the level and the figure; with --strict
  // they fail the level as the other rules do.
  const std::string soft = strict ? "" : " (reported; fails only with --strict)";
  // For `solve` only a missing proof counts as a failure; fairness and aim problems are printed
  // for the author and leave the exit status alone.
  if (*solve) {
    for (const auto& f : files) {
      const LevelReport r = run.Solve(f);
      pinflick::solver::PrintReport(r, std::cout);
      if (r.proven) std::cout << r.script;
      for (const auto& p : pinflick::solver::FairnessProblems(r))
        std::cerr << "pinflick-levels: " << r.file << ": " << p << "\n";
      for (const auto& p : pinflick::solver::AimProblems(r))
        std::cerr << "pinflick-levels: " << r.file << ": " << p << "\n";
      failed += r.proven ? 0 : 1;
    }
  } else {
    const fs::path levels = dir.empty() ? fs::path(content) / "templates/Levels" : fs::path(dir);
    // Left empty with --no-solve, which limits ValidateLevels to the structural checks.
    pinflick::LevelProver prove;
    if (!structureOnly) {
      std::vector<int> numbers;
      std::error_code ec;
      // With the error_code a folder that cannot be opened does not throw here: no numbers are
      // collected and `last` becomes 0.
      for (const auto& e : fs::directory_iterator(levels, ec)) {
        // atoi reads the leading digits, so 012.json counts as 12 and a name without leading
        // digits as 0.
        if (e.path().extension() == ".json") numbers.push_back(std::atoi(e.path().stem().string().c_str()));
      }
      const int last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
      // `last` is captured by value because it goes out of scope with this block, while `prove` is
      // called after it. The rest is captured by reference and outlives that call.
      prove = [&, last](const fs::path& file) -> std::vector<std::string> {
        const int n = std::atoi(file.stem().string().c_str());
        // With a spread of 10 and 25 levels, 1, 11, 21 and 25 are proven. A skipped level returns
        // no problems, so its structure alone decides whether it passes.
        if (spread > 1 && n != last && (n - 1) % spread != 0) return {};
        const LevelReport r = run.Solve(file);
        pinflick::solver::PrintReport(r, std::cout);
        auto problems = pinflick::solver::FairnessProblems(r);
        for (const auto& p : pinflick::solver::AimProblems(r)) {
          // Under --strict an aim problem joins the returned list and fails the level; otherwise
          // it is printed here and the level can still pass.
          if (strict) {
            problems.push_back(p);
          } else {
            std::cerr << "pinflick-levels: " << r.file << ": " << p << soft << "\n";
          }
        }
        return problems;
      };
    }
    // Runs `prove` on the well-formed levels, which fills run.reports as a side effect; the curve
    // and the summary below read those reports and must come after it.
    failed = pinflick::ValidateLevels(content, levels, std::cout, std::cerr, prove);
    const auto curve = pinflick::solver::CurveProblems(run.reports, pinflick::solver::CatalogueSize(content));
    for (const auto& c : curve) std::cerr << "pinflick-levels: " << c.text << soft << "\n";
    if (!structureOnly) {
      // A level counts here only when it is both proven and free of aim problems.
      const auto passing = std::count_if(run.reports.begin(), run.reports.end(), [](const LevelReport& r) {
        return r.proven && pinflick::solver::AimProblems(r).empty();
      });
      std::cout << passing << " of " << run.reports.size() << " levels proven keep the aim rules; " << curve.size()
                << " breaks of the difficulty curve\n";
    }
    // Each break of the curve adds one failure, on top of the levels that failed by themselves.
    if (strict) failed += static_cast<int>(curve.size());
  }
  // Written for `solve` and `validate` alike and also when levels failed, so that the failures can
  // be looked up in it.
  if (!report.empty()) {
    std::ofstream out(report);
    out << pinflick::solver::ReportJson(run.reports, pinflick::solver::CatalogueSize(content));
    // Tested after writing, so a file that could not be opened is caught as well; the run then
    // returns 1 even if every level passed.
    if (!out) {
      std::cerr << "pinflick-levels: cannot write " << report << "\n";
      return 1;
    }
  }
  return failed == 0 ? 0 : 1;
}
