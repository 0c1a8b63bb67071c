#include "engine/data/json_format.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace engine {
namespace {

constexpr std::array<std::string_view, 9> kFirst = {"name", "template", "type", "tag", "layer", "active", "position", "rotation", "scale"};
constexpr std::array<std::string_view, 3> kLast = {"overrides", "components", "children"};

int Rank(const std::string& key) {
  for (size_t i = 0; i < kFirst.size(); ++i) {
    if (kFirst[i] == key) return static_cast<int>(i);
  }
  for (size_t i = 0; i < kLast.size(); ++i) {
    if (kLast[i] == key) return 100 + static_cast<int>(i);
  }
  return 50;
}

bool IsFlat(const nlohmann::json& v) {
  return v.is_array() && std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_primitive(); });
}

void Write(const nlohmann::json& v, int depth, std::string& out) {
  const std::string pad(static_cast<size_t>(depth + 1) * 2, ' ');
  const std::string closePad(static_cast<size_t>(depth) * 2, ' ');
  if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
      const int ra = Rank(a), rb = Rank(b);
      return ra != rb ? ra < rb : a < b;
    });
    out += "{\n";
    for (size_t i = 0; i < keys.size(); ++i) {
      out += pad + nlohmann::json(keys[i]).dump() + ": ";
      Write(v.at(keys[i]), depth + 1, out);
      out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    out += closePad + "}";
  } else if (v.is_array() && !v.empty() && !IsFlat(v)) {
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out += pad;
      Write(v[i], depth + 1, out);
      out += i + 1 < v.size() ? ",\n" : "\n";
    }
    out += closePad + "]";
  } else if (v.is_array()) {
    out += "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i].dump();
    out += "]";
  } else {
    out += v.dump();
  }
}

}  // namespace

std::string FormatDataFile(const nlohmann::json& value) {
  std::string out;
  Write(value, 0, out);
  out += "\n";
  return out;
}

}  // namespace engine
