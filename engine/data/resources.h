// Resources: the game's content folder and the templates loaded from it by path.
//
// A resource path is relative and uses '/' (e.g. "Obstacles/Wall_Move"): no absolute paths, no
// "." or ".." parts, no backslashes, and it must stay inside the content folder once links are
// followed. Template paths are looked up as content/templates/<path>.json, scenes as
// content/scenes/<name>.json, other assets as content/<path> as written.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace engine {

class Template;

class Resources {
 public:
  explicit Resources(std::filesystem::path contentRoot);
  ~Resources();

  // The one instance, set up by the app (or a test) before anything loads.
  static Resources& Get();
  static bool Exists();

  const std::filesystem::path& contentRoot() const { return root_; }

  // Empty when `path` is an acceptable resource path, else what is wrong with it.
  static std::string CheckPath(std::string_view path);

  // The file for a resource path (checked; throws DataError naming `path` when it is unacceptable).
  std::filesystem::path TemplateFile(std::string_view path) const;
  std::filesystem::path SceneFile(std::string_view name) const;
  std::filesystem::path AssetFile(std::string_view path) const;
  bool TemplateExists(std::string_view path) const;
  bool AssetExists(std::string_view path) const;

  // Loaded once and kept (until Release). Throws DataError for a missing or broken template.
  std::shared_ptr<const Template> LoadTemplate(std::string_view path);
  // Drops one template from the cache, if it is there: the next load reads its file again. Those
  // that hold it keep theirs. For a template needed once in a while (a level), not for the ones
  // every level shares.
  void Release(std::string_view path);
  // How deep arrays and objects may nest in a content file: deep enough for objects nested
  // kMaxObjectDepth levels (two a level, their "children" lists) with their components' fields.
  static constexpr int kMaxJsonDepth = 256;

  // Reads and parses a JSON file; throws DataError naming the file on failure. Only a plain file
  // (or a link to one) is read: a folder, a pipe or a device is refused without being opened.
  static nlohmann::json ReadJson(const std::filesystem::path& file, const std::string& shownName);
  // Parses the text of a content file named `shownName`, as ReadJson does.
  static nlohmann::json ParseJson(const std::string& text, const std::string& shownName);
  // Empty when `file` is a plain file (links followed), else why it cannot be read as one.
  static std::string CheckPlainFile(const std::filesystem::path& file);
  // Where arrays and objects first nest deeper than `limit` in a JSON text (its byte offset),
  // or npos. Brackets inside strings do not count.
  static size_t DeepestNesting(std::string_view text, int limit);

  // Drops every loaded template and what is known of the files (after content changed on disk).
  void Clear();

  // How a file is named in messages: its path relative to the content folder's parent.
  std::string ShownName(const std::filesystem::path& file) const;

 private:
  std::filesystem::path Confined(const std::filesystem::path& file, std::string_view path) const;
  // Whether `file` is a plain file (not a link) listed in its folder, the folder read once: a
  // whole catalogue is known from one listing instead of a walk of every file's path.
  bool ListedAsPlainFile(const std::filesystem::path& file) const;
  // Whether `file`, named by the resource path `path`, is a plain file inside the content folder;
  // the answer kept under `key`.
  bool FileExists(const std::string& key, std::string_view path, const std::filesystem::path& file) const;

  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  // Whether a resource path names a file, asked once per path: content does not change while the
  // game runs (Clear() forgets).
  mutable std::unordered_map<std::string, bool> exists_;
  // The plain files of each folder listed so far, by folder; empty for a folder that cannot be
  // listed or leads outside the content folder (its files are then asked about one by one).
  mutable std::unordered_map<std::string, std::unordered_set<std::string>> plainFiles_;
};

}  // namespace engine
