#include "engine/data/json_format.h"

#include "engine/data/data_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace engine {
namespace {

constexpr std::array<std::string_view, 9> kFirst = {"name",   "template", "type",     "tag",  "layer",
                                                    "active", "position", "rotation", "scale"};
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

// Where the writer stands in an object tree, for the error of a value that cannot be written: the
// path of the object ("Level_007/BowlingAnchor/Pin"), and the field ("position", or
// "Bowling.hideEffect" inside a component).
struct Place {
  std::string objectPath;
  std::string component;
  std::string field;

  // The place of an object of the tree (the top one, or one of "children").
  Place Object(const nlohmann::json& node) const {
    const auto name = node.is_object() ? node.find("name") : node.end();
    const std::string own = name != node.end() && name->is_string() ? name->get<std::string>() : "?";
    return {objectPath.empty() ? own : objectPath + "/" + own, "", ""};
  }
  // The place of one of "components".
  Place Component(const nlohmann::json& entry) const {
    const auto type = entry.is_object() ? entry.find("type") : entry.end();
    return {objectPath, type != entry.end() && type->is_string() ? type->get<std::string>() : "?", ""};
  }
  // The place of the value under `key`; inside a field, the field it belongs to.
  Place Key(const std::string& key) const { return {objectPath, component, field.empty() ? key : field}; }

  std::string FieldName() const { return component.empty() || field.empty() ? field : component + "." + field; }
};

// JSON has no form for inf or nan (it would write null, which reads back as something else).
std::string Scalar(const nlohmann::json& v, const Place& at) {
  if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    const double d = v.get<double>();
    const std::string shown = std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf";
    throw DataError(
        "", at.objectPath, at.FieldName(),
        "the value is " + shown + " (beyond a float's range of about 3.4e38), which a data file cannot hold");
  }
  return v.dump();
}

void Write(const nlohmann::json& v, int depth, const Place& at, std::string& out) {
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
      const nlohmann::json& value = v.at(keys[i]);
      out += pad + nlohmann::json(keys[i]).dump() + ": ";
      const bool treeList = at.field.empty() && value.is_array() && (keys[i] == "children" || keys[i] == "components");
      if (treeList && !IsFlat(value)) {
        // Lists of objects are never flat: each element has its own place.
        out += "[\n";
        for (size_t k = 0; k < value.size(); ++k) {
          out += pad + "  ";
          Write(value[k], depth + 2, keys[i] == "children" ? at.Object(value[k]) : at.Component(value[k]), out);
          out += k + 1 < value.size() ? ",\n" : "\n";
        }
        out += pad + "]";
      } else {
        Write(value, depth + 1, at.Key(keys[i]), out);
      }
      out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    out += closePad + "}";
  } else if (v.is_array() && !v.empty() && !IsFlat(v)) {
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out += pad;
      Write(v[i], depth + 1, at, out);
      out += i + 1 < v.size() ? ",\n" : "\n";
    }
    out += closePad + "]";
  } else if (v.is_array()) {
    out += "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Scalar(v[i], at);
    out += "]";
  } else {
    out += Scalar(v, at);
  }
}

}  // namespace

std::string FormatDataFile(const nlohmann::json& value) {
  std::string out;
  Write(value, 0, value.is_object() ? Place{}.Object(value) : Place{}, out);
  out += "\n";
  return out;
}

}  // namespace engine
