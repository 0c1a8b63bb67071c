/*
 * Converts JSON values to typed fields and back, reporting bad input through ReadContext::Fail,
 * which throws a DataError naming file, object and field. The readers here assign their target
 * only after the value has passed its checks, so a failed read leaves it unchanged. Object
 * references are resolved from paths through the context, while template and asset references are
 * kept as path text. A template's content is loaded later, by the first TemplateRef::get.
 */
#include "engine/data/codecs.h"

#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace engine {

std::string JsonKind(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "true/false";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::object:
      return "an object";
    // Told apart from whole numbers so that the int reader's message makes sense when it refuses
    // 2.5; signed and unsigned integers share the default.
    case nlohmann::json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "a number";
  }
}

// Prints and parses back, so a float widened to double loses its noise: 0.1f arrives as
// 0.100000001490116 and leaves as 0.1. Larger values lose digits too: 1234567 becomes 1234570.
double RoundForFile(double v) {
  if (!std::isfinite(v)) return v;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  double r = std::strtod(buf, nullptr);
  return r == 0.0 ? 0.0 : r;  // no "-0"
}

void Codec<int>::Read(const nlohmann::json& j, int& v, const ReadContext& ctx) {
  // An unsigned number above the signed range (18446744073709551615) must not come back as -1.
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    ctx.Fail("number " + j.dump() + " out of range for a whole number");
  }
  if (j.is_number_integer()) {
    const auto x = j.get<long long>();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) {
      ctx.Fail("number " + j.dump() + " out of range for a whole number");
    }
    v = static_cast<int>(x);
    return;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // Accepts 3.0 as 3 and refuses 3.5. The 2e9 bound lies below the int limit of 2147483647, so
    // the cast cannot overflow.
    if (d == std::floor(d) && std::abs(d) < 2e9) {
      v = static_cast<int>(d);
      return;
    }
  }
  ctx.Fail("expected a whole number, found " + JsonKind(j));
}

void Codec<float>::Read(const nlohmann::json& j, float& v, const ReadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number, found " + JsonKind(j));
  // The range is tested as a double, before narrowing to float could hide an overflow.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
    ctx.Fail("number " + j.dump() + " out of range");
  v = j.get<float>();
}

void Codec<double>::Read(const nlohmann::json& j, double& v, const ReadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number, found " + JsonKind(j));
  const double d = j.get<double>();
  if (!std::isfinite(d)) ctx.Fail("number out of range");
  v = d;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Codec<Color>::Read(const nlohmann::json& j, Color& v, const ReadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float parts[4] = {1, 1, 1, 1};
      bool ok = true;
      // Each step reads two digits into one component: "#ff8800" gives 255, 136 and 0, so 1, 0.533
      // and 0. With seven characters the alpha keeps its initial 1.
      for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        // Only noted here, so that the failure below can quote the whole text; the parts computed
        // from a bad digit are dropped.
        if (hi < 0 || lo < 0) ok = false;
        parts[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = {parts[0], parts[1], parts[2], parts[3]};
        return;
      }
    }
    ctx.Fail("expected a colour like \"#ff8800\", found '" + s + "'");
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float parts[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) ctx.Fail("colour components must be numbers");
      // Components outside 0..1 are kept as read: [2, 0, 0] stays 2 in memory, though Write clamps
      // it to "#ff0000".
      Codec<float>::Read(j[i], parts[i], ctx);
    }
    v = {parts[0], parts[1], parts[2], parts[3]};
    return;
  }
  ctx.Fail("expected a colour, found " + JsonKind(j));
}

nlohmann::json Codec<Color>::Write(const Color& v, const WriteContext&) {
  // Rounds to the nearest step, so a colour read from hex is written back with the same digits:
  // 136 / 255 returns to 136, or 88 in hex.
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  char buf[16];
  // Full alpha is left out, since the reader fills in 1 for the short form.
  if (v.a >= 1.0f) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b));
  } else {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b), byte(v.a));
  }
  return std::string(buf);
}

GameObject& ResolveObjectPath(std::string_view path, const ReadContext& ctx) {
  // A context without a resolver treats each path as not found. Fail does not return, so the
  // dereference below needs no further test.
  GameObject* o = ctx.resolve ? ctx.resolve(path) : nullptr;
  if (!o) ctx.Fail("no object at path '" + std::string(path) + "'");
  return *o;
}

// A colon counts only after the last slash: "Canvas/Window:TweenAlpha" splits into "Canvas/Window"
// and "TweenAlpha", while "A:B/C" is all path. Both views point into `text`, which must outlive
// them.
std::pair<std::string_view, std::string_view> SplitComponentPath(std::string_view text) {
  const size_t colon = text.rfind(':');
  const size_t slash = text.rfind('/');
  if (colon == std::string_view::npos || (slash != std::string_view::npos && slash > colon)) return {text, {}};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

bool IsOfType(const Component& c, std::string_view typeName) {
  // Looks up the object's dynamic type, not the static Component; an unregistered type matches no
  // name.
  const TypeInfo* type = TypeRegistry::Get().Find(typeid(c));
  return type && type->IsA(typeName);
}

void RequireComponentType(std::string_view typeName, const ReadContext& ctx) {
  if (!TypeRegistry::Get().Find(typeName)) ctx.Fail("no component type '" + std::string(typeName) + "'");
}

void Codec<Ref<GameObject>>::Read(const nlohmann::json& j, Ref<GameObject>& v, const ReadContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) ctx.Fail("expected the path of an object, found " + JsonKind(j));
  const std::string path = j.get<std::string>();
  if (path.empty()) {
    v = nullptr;
    return;
  }
  v = &ResolveObjectPath(path, ctx);
}

nlohmann::json Codec<Ref<GameObject>>::Write(const Ref<GameObject>& v, const WriteContext& ctx) {
  // A null reference is written as JSON null, which Read turns back into null. pathOf is called
  // without a test, so the context must supply it.
  if (!v) return nullptr;
  return ctx.pathOf(v.get());
}

namespace {

// Why a resource path names no file: a link leading out of the content folder or in a loop says
// so, anything else is simply missing.
std::string MissingProblem(const Resources& resources, const std::string& path, bool isTemplate) {
  // The lookups are called just for the DataError they may throw; their results are dropped.
  try {
    if (isTemplate) {
      resources.TemplateFile(path);
    } else {
      resources.AssetFile(path);
    }
  } catch (const DataError& e) {
    return e.problem();
  }
  return (isTemplate ? "no template '" : "no asset '") + path + "'";
}

}  // namespace

const Template& TemplateRef::get() const {
  // The mutable cache lets a const reference load on first use. The returned reference stays valid
  // while this object, or another owner, holds the shared template.
  if (!loaded_) {
    if (path_.empty()) throw DataError("", "", "", "an empty template reference was used");
    loaded_ = Resources::Get().LoadTemplate(path_);
  }
  return *loaded_;
}

void Codec<TemplateRef>::Read(const nlohmann::json& j, TemplateRef& v, const ReadContext& ctx) {
  if (j.is_null()) {
    v = TemplateRef();
    return;
  }
  if (!j.is_string()) ctx.Fail("expected the resource path of a template, found " + JsonKind(j));
  const std::string path = j.get<std::string>();
  if (!path.empty()) {
    // CheckPath returns the problem as text, empty when there is none. It runs even without
    // resources in the context; only the existence test needs them.
    if (std::string problem = Resources::CheckPath(path); !problem.empty()) ctx.Fail(problem);
    if (ctx.resources && !ctx.resources->TemplateExists(path)) ctx.Fail(MissingProblem(*ctx.resources, path, true));
  }
  // Replaces the whole reference, so a template cached for the old path is released and the new
  // one waits for get().
  v = TemplateRef(path);
}

void Codec<AssetRef>::Read(const nlohmann::json& j, AssetRef& v, const ReadContext& ctx) {
  if (j.is_null()) {
    v = AssetRef();
    return;
  }
  if (!j.is_string()) ctx.Fail("expected the resource path of an asset, found " + JsonKind(j));
  const std::string path = j.get<std::string>();
  if (!path.empty()) {
    if (std::string problem = Resources::CheckPath(path); !problem.empty()) ctx.Fail(problem);
    if (ctx.resources && !ctx.resources->AssetExists(path)) ctx.Fail(MissingProblem(*ctx.resources, path, false));
  }
  // An empty text is accepted and gives the same empty reference as null.
  v = AssetRef{path};
}

}  // namespace engine
