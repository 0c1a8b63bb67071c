// The level authoring tool's operations, shared by the command and its tests.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace pinflick {

// Moves a written file into place; std::filesystem::rename unless a test stands in for it.
using FileRenamer =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)>;

// Writes `text` as the new content of `file` (of its target, when `file` is a symlink, which stays
// a link): first to FILE.rebuild beside it, then renamed over it, so that the file is either as
// it was or complete. When that fails, FILE.rebuild is removed and it throws, telling why.
void ReplaceLevelFile(const std::filesystem::path& file, const std::string& text, const FileRenamer& rename = {});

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
