/*
 * Rebuilds level files in place and checks a folder of them. Both jobs load each file into a
 * Session of its own, report a level's failure on the error stream, go on with the next file and
 * return how many failed. A rebuild recomputes the level, turns it into text and swaps that in
 * through a temporary file. A check gathers a level's problems and calls the optional prover only
 * when it has found none.
 */
#include "levels_tool.h"

#include "game/core/Register.h"
#include "engine/core/engine.h"
#include "engine/data/data_error.h"
#include "engine/data/json_format.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/physics/physics.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/RayPointLine.h"

#include <algorithm>
#include <fstream>

namespace pinflick {
namespace {

// One engine with an empty scene to load a level into. The game's types are registered once per
// process, however many sessions follow. The level that Load returns lives in this session's
// scene, so the reference must not be used after the session ends.
struct Session {
  engine::Engine engine;
  engine::Resources resources;
  explicit Session(const std::filesystem::path& content) : resources(content) {
    static bool registered = false;
    if (!registered) {
      RegisterGameTypes();
      registered = true;
    }
    engine.SetScene(std::make_unique<engine::Scene>("authoring"));
  }

  // The level of `file`, live in the authoring scene.
  LevelConfig& Load(const std::filesystem::path& file, const std::string& shown) {
    engine::Template level(shown, shown, engine::Resources::ReadJson(file, shown), resources);
    engine::GameObject* root = engine.scene()->Adopt(level.Build(), nullptr);
    auto* config = root->GetComponent<LevelConfig>();
    if (!config) throw engine::DataError(shown, root->name(), "", "the top object has no LevelConfig");
    return *config;
  }
};

// Tidies the path by its text alone, without looking at the disk: levels/./a/../3.json becomes
// levels/3.json.
std::string Shown(const std::filesystem::path& file) { return file.lexically_normal().generic_string(); }

// The message of a data error met while loading or rebuilding the level `shown`, with its file:
// errors raised while building or writing know the object but not the file.
std::string WithFile(const std::string& shown, const engine::DataError& e) {
  return e.file().empty() ? engine::DataError(shown, e.objectPath(), e.field(), e.problem()).what() : e.what();
}

// A problem of the level `shown` as one line that names the file once.
std::string ProblemLine(const std::string& shown, const std::string& problem) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the name appearing later in the text does not count.
  return problem.rfind(shown + ": ", 0) == 0 ? problem : shown + ": " + problem;
}

}  // namespace

void ReplaceLevelFile(const std::filesystem::path& file, const std::string& text, const FileRenamer& rename) {
  namespace fs = std::filesystem;
  // Through a symlink, the link's target is rewritten and the link stays a link.
  const fs::path target = fs::is_symlink(fs::symlink_status(file)) ? fs::canonical(file) : file;
  // The temporary file sits beside its target, so the rename stays within one folder and swaps the
  // text in as a whole. Its extension is .rebuild, so ValidateLevels does not take a leftover for
  // a level.
  const fs::path temp = target.string() + ".rebuild";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so a write that fails late, on a full disk for
    // instance, shows in the test below.
    out.close();
    if (!out) {
      std::error_code ec;
      // Looks at the path itself without following a link: a folder, device or symlink of that
      // name is left alone.
      if (fs::is_regular_file(fs::symlink_status(temp, ec))) fs::remove(temp, ec);
      throw std::runtime_error("cannot write " + Shown(temp));
    }
  }
  std::error_code ec;
  if (rename) {
    rename(temp, target, ec);
  } else {
    fs::rename(temp, target, ec);
  }
  if (ec) {
    // A second error code, so that the clean-up does not overwrite `ec`, whose message is thrown
    // next.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw std::runtime_error("cannot replace " + Shown(target) + " with its rebuild: " + ec.message());
  }
}

int RebuildLevels(const std::filesystem::path& contentDir, const std::vector<std::filesystem::path>& files,
                  std::ostream& out, std::ostream& err) {
  int failed = 0;
  for (const auto& file : files) {
    const std::string shown = Shown(file);
    try {
      Session session(contentDir);
      LevelConfig& level = session.Load(file, shown);
      level.UpdateLevelData();
      // The complete text exists before the file is touched, so an error while loading, rebuilding
      // or saving leaves the old level as it was.
      const std::string text = engine::FormatDataFile(engine::SaveObject(level.gameObject(), shown));
      ReplaceLevelFile(file, text);
      out << shown << ": rebuilt (" << level.Pins().size() << " pins)\n";
    } catch (const engine::DataError& e) {
      err << "pinflick-levels: " << WithFile(shown, e) << " (file left unchanged)\n";
      ++failed;
    } catch (const std::exception& e) {
      err << "pinflick-levels: " << shown << ": " << e.what() << " (file left unchanged)\n";
      ++failed;
    }
  }
  return failed;
}

int ValidateLevels(const std::filesystem::path& contentDir, const std::filesystem::path& dir, std::ostream& out,
                   std::ostream& err, const LevelProver& prove) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // If the folder cannot be opened, the loop has nothing to visit and the test of `ec` below
  // reports it. Subfolders are not searched.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (ec) {
    err << "pinflick-levels: cannot read " << Shown(dir) << ": " << ec.message() << "\n";
    return 1;
  }
  // Directory order is unspecified; sorting keeps the report the same from run to run. The order
  // is that of text, so 10.json comes before 2.json.
  std::sort(files.begin(), files.end());
  int failed = 0;
  for (const auto& file : files) {
    const std::string shown = Shown(file);
    std::vector<std::string> problems;
    try {
      Session session(contentDir);
      LevelConfig& level = session.Load(file, shown);
      if (level.levelId != file.stem().string())
        problems.push_back("levelId '" + level.levelId + "' differs from the file name");
      if (level.mBallNums <= 0) problems.push_back("no balls");
      if (!level.bowlingAnchor || level.bowlingAnchor->GetComponentsInChildren<Bowling>(true).empty())
        problems.push_back("no pins");
      // Bombs that touch set each other off at the first physics step, before any ball.
      if (level.bombAnchor) {
        const auto bombs = level.bombAnchor->GetComponentsInChildren<Bomb>(true);
        // A bomb's radius in the world, taken along its most stretched axis: radius 0.5 at scale
        // (1, 2, 1) reaches 1.0. A bomb without a sphere collider counts as a point.
        auto reach = [](const Bomb* b) {
          const auto* s = b->gameObject().GetComponent<engine::SphereCollider>();
          const glm::vec3 scale = b->transform().lossyScale();
          return s ? s->radius * std::max({scale.x, scale.y, scale.z}) : 0.0f;
        };
        for (size_t i = 0; i < bombs.size(); ++i) {
          for (size_t k = i + 1; k < bombs.size(); ++k) {
            // The space between the two surfaces, negative when they overlap. Two bombs of reach
            // 0.5 with centres 1.04 apart leave 0.04 and are reported. Each pair is compared once
            // and adds its own problem.
            const float gap = glm::distance(bombs[i]->transform().position(), bombs[k]->transform().position()) -
                              reach(bombs[i]) - reach(bombs[k]);
            if (gap < 0.05f) problems.push_back("two bombs touch (they would go off at once, before any ball)");
          }
        }
      }
      if (!level.shooterPoint) {
        problems.push_back("no shooter point");
      } else {
        if (!level.shooterPoint->transform().Find("FakeBall")) problems.push_back("the shooter point has no FakeBall");
        if (!level.shooterPoint->GetComponentInChildren<RayPointLine>(true))
          problems.push_back("the shooter point has no aim line");
      }
    } catch (const engine::DataError& e) {
      problems.push_back(WithFile(shown, e));
    } catch (const std::exception& e) {
      problems.push_back(e.what());
    }
    // The prover may be empty, which skips this step. What it returns counts like the problems
    // found above.
    if (problems.empty() && prove) {
      for (auto& p : prove(file)) problems.push_back(std::move(p));
    }
    if (problems.empty()) {
      out << shown << ": ok\n";
    } else {
      ++failed;
      for (const auto& p : problems) err << "pinflick-levels: " << ProblemLine(shown, p) << "\n";
    }
  }
  // A file counts as failed once, however many problems it has, so the subtraction cannot go below
  // zero.
  out << files.size() - static_cast<size_t>(failed) << " of " << files.size() << " levels ok\n";
  return failed;
}

}  // namespace pinflick
