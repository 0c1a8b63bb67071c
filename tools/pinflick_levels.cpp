// pinflick-levels: the level authors' tool.
//   pinflick-levels rebuild FILE...     rebuild each level from the current templates, written back
//   pinflick-levels validate [DIR]      check every level of DIR (default: the game's levels)
#include "levels_tool.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"pinflick-levels: build and check Pinflick's levels"};
  app.require_subcommand(1);
  std::string content = PF_SOURCE_CONTENT_DIR;
  app.add_option("--content", content, "the game's content folder");
  auto* rebuild = app.add_subcommand("rebuild", "rebuild level files from the current templates, written back");
  std::vector<std::string> files;
  rebuild->add_option("FILE", files, "level files")->required();
  auto* validate = app.add_subcommand("validate", "check every level of a folder");
  std::string dir;
  validate->add_option("DIR", dir, "folder of level files");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (*rebuild) {
    std::vector<std::filesystem::path> paths(files.begin(), files.end());
    return pinflick::RebuildLevels(content, paths, std::cout, std::cerr) == 0 ? 0 : 1;
  }
  const std::filesystem::path levels = dir.empty() ? std::filesystem::path(content) / "templates/Levels" : std::filesystem::path(dir);
  return pinflick::ValidateLevels(content, levels, std::cout, std::cerr) == 0 ? 0 : 1;
}
