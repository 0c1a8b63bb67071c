// The level authoring tool's operations, shared by the command and its tests.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pinflick {

// Rebuilds each level file from the current templates and writes it back. A file that cannot be
// rebuilt is reported on `err` with its name and the cause, and left as it was. Returns the
// number of files that failed.
int RebuildLevels(const std::filesystem::path& contentDir, const std::vector<std::filesystem::path>& files,
                  std::ostream& out, std::ostream& err);

// Loads every level file of `dir` and checks that it is a playable level: it builds, has pins,
// balls, a shooter point with its placeholder ball and aim line, and the level id its file name
// gives. Returns the number of levels that failed.
int ValidateLevels(const std::filesystem::path& contentDir, const std::filesystem::path& dir, std::ostream& out,
                   std::ostream& err);

}  // namespace pinflick
