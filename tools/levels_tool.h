// The level authoring tool's operations, shared by the command and its tests.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pinflick {

// Rebuilds each level file from the current templates and writes it back. A file that cannot be
// rebuilt is reported on `err` with its name and the cause, and left as it was. Returns the
// number of files that failed.
int RebuildLevels(const std::filesystem::path& contentDir, const std::vector<std::filesystem::path>& files,
                  std::ostream& out, std::ostream& err);

// Checks a level that is well formed further (the solver proves it winnable); returns what is
// wrong with it, nothing when it is fine.
using LevelProver = std::function<std::vector<std::string>(const std::filesystem::path& file)>;

// Loads every level file of `dir` and checks that it is a playable level: it builds, has pins,
// balls, a shooter point with its placeholder ball and aim line, and the level id its file name
// gives; then, if the level is well formed, whatever `prove` finds. Returns the number of levels
// that failed.
int ValidateLevels(const std::filesystem::path& contentDir, const std::filesystem::path& dir, std::ostream& out,
                   std::ostream& err, const LevelProver& prove = {});

}  // namespace pinflick
