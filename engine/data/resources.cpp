#include "engine/data/resources.h"

#include "engine/data/data_error.h"
#include "engine/data/template.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {
Resources* g_resources = nullptr;
}

Resources::Resources(std::filesystem::path contentRoot) {
  std::error_code ec;
  root_ = std::filesystem::weakly_canonical(contentRoot, ec);
  if (ec) root_ = contentRoot;
  g_resources = this;
}

Resources::~Resources() {
  if (g_resources == this) g_resources = nullptr;
}

Resources& Resources::Get() {
  if (!g_resources) throw std::logic_error("no content folder has been set up");
  return *g_resources;
}

bool Resources::Exists() { return g_resources != nullptr; }

std::string Resources::CheckPath(std::string_view path) {
  if (path.empty()) return "an empty resource path";
  const std::string shown = "resource path '" + std::string(path) + "'";
  if (path.front() == '/') return shown + " must be relative to the content folder";
  if (path.find('\\') != std::string_view::npos) return shown + " must use '/'";
  if (path.size() > 1 && path[1] == ':') return shown + " must be relative to the content folder";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty()) return shown + " has an empty part";
    if (part == "." || part == "..") return shown + " must not contain '.' or '..'";
    for (char c : part) {
      if (static_cast<unsigned char>(c) < 0x20) return shown + " contains a control character";
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

std::filesystem::path Resources::Confined(const std::filesystem::path& file, std::string_view path) const {
  // Links inside the content folder may not lead out of it.
  std::error_code ec;
  const auto real = std::filesystem::weakly_canonical(file, ec);
  if (!ec) {
    auto rel = real.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..") {
      throw DataError("", "", "", "resource path '" + std::string(path) + "' leads outside the content folder");
    }
  }
  return file;
}

std::filesystem::path Resources::TemplateFile(std::string_view path) const {
  if (auto problem = CheckPath(path); !problem.empty()) throw DataError("", "", "", problem);
  return Confined(root_ / "templates" / (std::string(path) + ".json"), path);
}

std::filesystem::path Resources::SceneFile(std::string_view name) const {
  if (auto problem = CheckPath(name); !problem.empty()) throw DataError("", "", "", problem);
  return Confined(root_ / "scenes" / (std::string(name) + ".json"), name);
}

std::filesystem::path Resources::AssetFile(std::string_view path) const {
  if (auto problem = CheckPath(path); !problem.empty()) throw DataError("", "", "", problem);
  return Confined(root_ / std::string(path), path);
}

bool Resources::TemplateExists(std::string_view path) const {
  const std::string key = "t:" + std::string(path);
  if (auto it = exists_.find(key); it != exists_.end()) return it->second;
  bool found = false;
  try {
    found = std::filesystem::is_regular_file(TemplateFile(path));
  } catch (const DataError&) {
  }
  exists_.emplace(key, found);
  return found;
}

bool Resources::AssetExists(std::string_view path) const {
  const std::string key = "a:" + std::string(path);
  if (auto it = exists_.find(key); it != exists_.end()) return it->second;
  bool found = false;
  try {
    found = std::filesystem::is_regular_file(AssetFile(path));
  } catch (const DataError&) {
  }
  exists_.emplace(key, found);
  return found;
}

std::string Resources::ShownName(const std::filesystem::path& file) const {
  const auto rel = file.lexically_relative(root_.parent_path());
  return rel.empty() ? file.string() : rel.generic_string();
}

nlohmann::json Resources::ReadJson(const std::filesystem::path& file, const std::string& shownName) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(shownName, "", "", "cannot read the file");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    if (auto at = what.find("parse error"); at != std::string::npos) what = what.substr(at);
    throw DataError(shownName, "", "", "not valid JSON: " + what);
  }
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
  const std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return it->second;
  const auto file = TemplateFile(path);
  const std::string shown = ShownName(file);
  if (!std::filesystem::is_regular_file(file)) throw DataError(shown, "", "", "no template '" + key + "'");
  auto json = ReadJson(file, shown);
  if (!json.is_object()) throw DataError(shown, "", "", "a template file holds one object");
  auto tmpl = std::make_shared<const Template>(key, shown, std::move(json), *this);
  tmpl->prototype();  // builds once: a broken template fails here, before anyone uses it
  templates_.emplace(key, tmpl);
  return tmpl;
}

void Resources::Clear() {
  templates_.clear();
  exists_.clear();
}

}  // namespace engine
