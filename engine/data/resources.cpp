/*
 * Turns resource paths into files below one content folder and reads them as JSON or as templates.
 * A path's spelling is checked first, then the place it resolves to on disk. File text passes a
 * nesting check before the parser, and a number the parser cannot hold sends the text through a
 * second, event-by-event read that finds where it stands. Loaded templates, answers about existing
 * files and folder listings are cached, so a change on disk can go unnoticed until Clear.
 */
#include "engine/data/resources.h"

#include "engine/data/data_error.h"
#include "engine/data/template.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <cerrno>
#include <sys/stat.h>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace engine {
namespace {
Resources* g_resources = nullptr;

// Where a number that overflows stands in a data file: the object's path by the names of the
// objects around it, and the field as a load would name it ("Rigidbody.mass", "position[1]").
struct NumberPlace {
  std::string objectPath;
  std::string field;
  std::string number;
};

// Follows the containers of a JSON text as it is read, up to the first error.
class PlaceFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  NumberPlace place;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  // Notes names and types as they pass, since the parse stops at the bad number and Describe has
  // just what was read before it.
  bool string(string_t& s) override {
    if (!frames_.empty() && frames_.back().object) {
      if (frames_.back().key == "name") frames_.back().name = s;
      if (frames_.back().key == "type") frames_.back().type = s;
    }
    return Value();
  }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& k) override {
    frames_.back().key = k;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  // The parser reports an overflowing number here with its text as written, such as 1e999, while
  // the frames around it are still open; returning false ends the parse.
  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception&) override {
    place.number = token;
    Describe();
    return false;
  }

 private:
  struct Frame {
    bool object = false;
    bool node = false;  // an object of the scene tree
    std::string key;    // in an object, the key being read
    size_t index = 0;   // in a list, the element being read
    std::string name = "GameObject";
    std::string type;
  };

  bool Open(bool object) {
    Frame f;
    f.object = object;
    if (object) {
      if (frames_.empty()) {
        f.node = true;  // a template's top object; a scene's top is told apart by its "objects"
      } else if (frames_.size() >= 2 && !frames_.back().object) {
        // The last frame is the list itself; the key that names the list, as in "children": [{, is
        // held one frame further out.
        const std::string& list = frames_[frames_.size() - 2].key;
        f.node = list == "children" || list == "objects";
      }
    }
    frames_.push_back(std::move(f));
    return true;
  }
  bool Close() {
    // Popped first, so that Value counts the finished container as an element of the list around
    // it.
    frames_.pop_back();
    return Value();
  }
  bool Value() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    return true;
  }

  // Joins the names of the open tree objects into the path, then spells the field from the
  // innermost one inwards. For {"name":"Ball","components":[{"type":"Rigidbody","mass":1e999 the
  // frames are object, list, component: the path is Ball and the field Rigidbody.mass. For
  // "position":[0,1e999 the list frame has index 1, which gives position[1].
  void Describe() {
    size_t innermost = frames_.size();
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (!f.node || (i == 0 && f.key == "objects")) continue;
      place.objectPath += (place.objectPath.empty() ? "" : "/") + f.name;
      innermost = i;
    }
    if (innermost == frames_.size()) return;
    size_t i = innermost;
    const std::string& first = frames_[i].key;
    if (first == "components" && i + 2 < frames_.size()) {
      i += 2;  // the list, then the component: its type and its key
      place.field = frames_[i].type + "." + frames_[i].key;
    } else if (first == "overrides" && i + 1 < frames_.size()) {
      ++i;
      place.field = frames_[i].key;
    } else {
      place.field = first;
    }
    for (++i; i < frames_.size(); ++i) {
      place.field += frames_[i].object ? "." + frames_[i].key : "[" + std::to_string(frames_[i].index) + "]";
    }
  }

  std::vector<Frame> frames_;
};

NumberPlace FindOverflow(const std::string& text) {
  PlaceFinder finder;
  nlohmann::json::sax_parse(text, &finder);
  return finder.place;
}

}  // namespace

Resources::Resources(std::filesystem::path contentRoot) {
  std::error_code ec;
  // Links in the root are resolved here because Confined compares resolved paths with it; the
  // folder need not exist yet.
  root_ = std::filesystem::weakly_canonical(contentRoot, ec);
  if (ec) root_ = contentRoot;
  g_resources = this;
}

Resources::~Resources() {
  // A later Resources may have taken the place, and it stays current when an older one goes.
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
  // The bound includes the end of the text so that a trailing slash is caught: for "a/" start
  // becomes 2, the size, and the last part is empty.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty()) return shown + " has an empty part";
    if (part == "." || part == "..") return shown + " must not contain '.' or '..'";
    for (char c : part) {
      // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative, and so as
      // control characters, where char is signed.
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
  if (ec == std::errc::too_many_symbolic_link_levels) {
    throw DataError("", "", "", "resource path '" + std::string(path) + "' runs into a loop of links");
  }
  if (!ec) {
    // With the root at /game/content, a link that resolves to /game/other.json gives
    // ../other.json, whose first part shows that it leaves the folder.
    auto rel = real.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..") {
      throw DataError("", "", "", "resource path '" + std::string(path) + "' leads outside the content folder");
    }
  }
  return file;
}

std::filesystem::path Resources::TemplateFile(std::string_view path) const {
  // The spelling is checked before the join, since joining an absolute path with operator/ would
  // discard the root.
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

// Answers from one listing per folder, so that many questions about a folder cost one read of it.
// False does not mean the file is missing: links are left out of the listing, and FileExists then
// looks at the file itself.
bool Resources::ListedAsPlainFile(const std::filesystem::path& file) const {
  const std::filesystem::path folder = file.parent_path();
  auto [it, added] = plainFiles_.try_emplace(folder.string());
  if (added) {
    try {
      Confined(folder, folder.string());
      std::error_code ec;
      for (std::filesystem::directory_iterator entries(folder, ec), end; !ec && entries != end; entries.increment(ec)) {
        if (entries->symlink_status(ec).type() == std::filesystem::file_type::regular) {
          it->second.insert(entries->path().filename().string());
        }
      }
    } catch (const DataError&) {
      // The empty set stays in the map, so the folder is not listed again until Clear.
      it->second.clear();
    }
  }
  return it->second.contains(file.filename().string());
}

bool Resources::TemplateExists(std::string_view path) const {
  // The prefix keeps a template and an asset of the same path apart in the shared cache.
  return FileExists("t:" + std::string(path), path, root_ / "templates" / (std::string(path) + ".json"));
}

bool Resources::AssetExists(std::string_view path) const {
  return FileExists("a:" + std::string(path), path, root_ / std::string(path));
}

// Gives false rather than an error for a bad path, and remembers both answers: a file created
// after a false is not seen until Clear.
bool Resources::FileExists(const std::string& key, std::string_view path, const std::filesystem::path& file) const {
  if (auto it = exists_.find(key); it != exists_.end()) return it->second;
  bool found = false;
  if (CheckPath(path).empty()) {
    if (ListedAsPlainFile(file)) {
      found = true;
    } else {
      try {
        std::error_code ec;
        found = std::filesystem::is_regular_file(Confined(file, path), ec);
      } catch (const DataError&) {}
    }
  }
  exists_.emplace(key, found);
  return found;
}

std::string Resources::ShownName(const std::filesystem::path& file) const {
  const auto rel = file.lexically_relative(root_.parent_path());
  return rel.empty() ? file.string() : rel.generic_string();
}

std::string Resources::CheckPlainFile(const std::filesystem::path& file) {
  // Asked without opening: opening a pipe would wait for a writer that never comes.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
    return errno == ENOENT ? "no such file" : "cannot read the file: " + std::generic_category().message(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "is not a plain file (a pipe, a device or a socket)";
  return {};
}

// Returns the offset of the first bracket that goes deeper than `limit`, or npos if none does:
// "[[[" with limit 2 gives 2. It loops instead of recursing, so deep text costs no stack.
size_t Resources::DeepestNesting(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and brackets after it
        // still count as text.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return i;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return std::string_view::npos;
}

nlohmann::json Resources::ParseJson(const std::string& text, const std::string& shownName) {
  // Refused before parsing, so that nothing that walks a parsed file (the builder, the asset
  // collector, a check) can recurse deep enough to exhaust the stack.
  if (const size_t at = DeepestNesting(text, kMaxJsonDepth); at != std::string_view::npos) {
    throw DataError(
        shownName, "", "",
        "values nest more than " + std::to_string(kMaxJsonDepth) + " levels deep (at byte " + std::to_string(at) + ")");
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    if (auto at = what.find("parse error"); at != std::string::npos) what = what.substr(at);
    throw DataError(shownName, "", "", "not valid JSON: " + what);
  } catch (const nlohmann::json::out_of_range&) {
    // A number beyond what a double holds (1e999): read the text again to say where it stands.
    const NumberPlace place = FindOverflow(text);
    throw DataError(shownName, place.objectPath, place.field, "number " + place.number + " out of range");
  }
}

nlohmann::json Resources::ReadJson(const std::filesystem::path& file, const std::string& shownName) {
  if (const std::string problem = CheckPlainFile(file); !problem.empty()) throw DataError(shownName, "", "", problem);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(shownName, "", "", "cannot read the file");
  std::stringstream text;
  text << in.rdbuf();
  return ParseJson(text.str(), shownName);
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
  const std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return it->second;
  const auto file = TemplateFile(path);
  const std::string shown = ShownName(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw DataError(shown, "", "", "no template '" + key + "'");
  auto json = ReadJson(file, shown);
  if (!json.is_object()) throw DataError(shown, "", "", "a template file holds one object");
  auto tmpl = std::make_shared<const Template>(key, shown, std::move(json), *this);
  tmpl->prototype();  // builds once: a broken template fails here, before anyone uses it
  // Cached only after the prototype is built: if that throws, nothing is kept and the next call
  // reads the file again.
  templates_.emplace(key, tmpl);
  return tmpl;
}

// Drops the cache's own share; holders of the pointer keep their template, and the next
// LoadTemplate reads the file anew.
void Resources::Release(std::string_view path) { templates_.erase(std::string(path)); }

void Resources::Clear() {
  templates_.clear();
  // These two go together: exists_ is filled from the folder listings, so keeping either would
  // bring old answers back.
  exists_.clear();
  plainFiles_.clear();
}

}  // namespace engine
