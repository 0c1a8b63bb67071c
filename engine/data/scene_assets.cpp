/*
 * Searches a parsed scene depth first and sorts each text value it meets into asset, template or
 * neither. A template's file is parsed and searched on the spot by the same Collector, whose sets
 * keep the two result lists free of repeats. The caller's extra templates come after the scene, so
 * what both name keeps the scene's place.
 */
#include "engine/data/scene_assets.h"

#include "engine/data/resources.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

using nlohmann::json;

enum class Kind { Other, Asset, Template };

// Only the part after the last slash counts: "v1.2/pin" has no extension.
bool HasExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

class Collector {
 public:
  explicit Collector(const Resources& resources) : resources_(resources) {}

  void Walk(const json& j) {
    if (j.is_string()) {
      Text(j.get_ref<const std::string&>());
    } else if (j.is_array() && IsCatalogue(j)) {
      return;
    } else if (j.is_array() || j.is_object()) {
      // Iterating a JSON object gives its values, so key names are never taken for paths.
      for (const auto& child : j) Walk(child);
    }
  }

  void Follow(const std::string& path) {
    // Marked before the file is read: a template that names itself, directly or through others,
    // would otherwise recurse without end.
    if (!followed_.insert(path).second) return;
    json doc;
    try {
      const auto file = resources_.TemplateFile(path);
      doc = Resources::ReadJson(file, resources_.ShownName(file));
    } catch (const std::exception&) {
      return;
    }
    // Added before its contents are walked, so a template stands ahead of those it is first to
    // name.
    out.templates.push_back(path);
    Walk(doc);
  }

  SceneAssets out;

 private:
  void Text(const std::string& text) {
    switch (Classify(text)) {
      case Kind::Asset:
        if (assets_.insert(text).second) out.assets.push_back(text);
        break;
      case Kind::Template:
        Follow(text);
        break;
      case Kind::Other:
        break;
    }
  }

  // Remembered per text: the same names come up again and again (object paths, type names).
  Kind Classify(const std::string& text) {
    if (auto it = kinds_.find(text); it != kinds_.end()) return it->second;
    Kind kind = Kind::Other;
    if (Resources::CheckPath(text).empty()) {
      if (HasExtension(text)) {
        kind = Kind::Asset;
      } else {
        try {
          if (std::filesystem::is_regular_file(resources_.TemplateFile(text))) kind = Kind::Template;
        } catch (const std::exception&) {}
      }
    }
    kinds_.emplace(text, kind);
    return kind;
  }

  bool IsCatalogue(const json& list) {
    if (list.empty()) return false;
    // One other entry makes the list an ordinary one: in ["Effects/PinPop", 3] the template is
    // followed.
    for (const auto& e : list) {
      if (!e.is_string() || Classify(e.get_ref<const std::string&>()) != Kind::Template) return false;
    }
    return true;
  }

  const Resources& resources_;
  std::unordered_map<std::string, Kind> kinds_;
  std::unordered_set<std::string> followed_;
  std::unordered_set<std::string> assets_;
};

}  // namespace

SceneAssets CollectSceneAssets(const json& scene, const Resources& resources,
                               const std::vector<std::string>& moreTemplates) {
  Collector c(resources);
  c.Walk(scene);
  for (const auto& path : moreTemplates) {
    if (Resources::CheckPath(path).empty()) c.Follow(path);
  }
  return std::move(c.out);
}

}  // namespace engine
