// Codecs: how each kind of field value is read from and written to a data file.
//
//   bool, int, float, double, std::string     JSON values of that kind
//   glm::vec2 / vec3 / vec4                   [x, y(, z(, w))]
//   Color                                     "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1
//   enums with EnumNames<E>                   the value's name, or its number
//   std::vector<X>                            a list of X
//   records with RecordFields<R>              an object of the record's fields
//   Ref<GameObject>                           path of an object of the same file ("Canvas/MenuPanel"), or null
//   Ref<C> for a component type C             path of an object of the same file that has a C; a
//                                             suffix ":TypeName" picks which of its C's
//                                             ("Canvas/MenuPanel/Window:TweenAlpha")
//   TemplateRef                               resource path of a template ("Obstacles/Wall_Move"), or ""
//   AssetRef                                  resource path of an asset file ("meshes/ball_001.json"), or ""
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/data/data_error.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Template;
class Resources;

// Where a value is being read, for the error it may raise, and how references resolve.
struct ReadContext {
  std::string file;
  std::string objectPath;
  std::string field;
  std::function<GameObject*(std::string_view)> resolve;  // object of the same file by path
  Resources* resources = nullptr;

  [[noreturn]] void Fail(const std::string& problem) const { throw DataError(file, objectPath, field, problem); }
  ReadContext At(const std::string& subField) const {
    ReadContext c = *this;
    c.field += subField;
    return c;
  }
};

struct WriteContext {
  std::function<std::string(const GameObject*)> pathOf;  // "" for an object outside what is written
};

template <class T, class = void>
struct Codec;

std::string JsonKind(const nlohmann::json& j);
// Floats are written with six significant digits so that files stay readable and stable.
double RoundForFile(double v);

template <>
struct Codec<bool> {
  static void Read(const nlohmann::json& j, bool& v, const ReadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false, found " + JsonKind(j));
    v = j.get<bool>();
  }
  static nlohmann::json Write(bool v, const WriteContext&) { return v; }
};

template <>
struct Codec<int> {
  static void Read(const nlohmann::json& j, int& v, const ReadContext& ctx);
  static nlohmann::json Write(int v, const WriteContext&) { return v; }
};

// Numbers a float cannot hold (1e39) are refused, not read as infinity.
template <>
struct Codec<float> {
  static void Read(const nlohmann::json& j, float& v, const ReadContext& ctx);
  static nlohmann::json Write(float v, const WriteContext&) { return RoundForFile(v); }
};

template <>
struct Codec<double> {
  static void Read(const nlohmann::json& j, double& v, const ReadContext& ctx);
  static nlohmann::json Write(double v, const WriteContext&) { return RoundForFile(v); }
};

template <>
struct Codec<std::string> {
  static void Read(const nlohmann::json& j, std::string& v, const ReadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a text, found " + JsonKind(j));
    v = j.get<std::string>();
  }
  static nlohmann::json Write(const std::string& v, const WriteContext&) { return v; }
};

template <glm::length_t N>
struct Codec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static void Read(const nlohmann::json& j, V& v, const ReadContext& ctx) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
      ctx.Fail("expected a list of " + std::to_string(N) + " numbers, found " + JsonKind(j));
    for (glm::length_t i = 0; i < N; ++i) {
      if (!j[i].is_number()) ctx.Fail("expected a list of " + std::to_string(N) + " numbers");
      Codec<float>::Read(j[i], v[i], ctx);
    }
  }
  static nlohmann::json Write(const V& v, const WriteContext&) {
    nlohmann::json out = nlohmann::json::array();
    for (glm::length_t i = 0; i < N; ++i) out.push_back(RoundForFile(v[i]));
    return out;
  }
};

// A colour in linear 0..1 components.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

template <>
struct Codec<Color> {
  static void Read(const nlohmann::json& j, Color& v, const ReadContext& ctx);
  static nlohmann::json Write(const Color& v, const WriteContext&);
};

// Names for an enum's values, for files that spell them out. Specialise with
//   static constexpr std::array<std::string_view, N> names = {...};  // index = value
template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const nlohmann::json& j, E& v, const ReadContext& ctx) {
    if (j.is_number_integer()) {
      int i = 0;
      Codec<int>::Read(j, i, ctx);
      if constexpr (HasEnumNames<E>::value) {
        if (i < 0 || i >= static_cast<int>(EnumNames<E>::names.size())) ctx.Fail("no value " + std::to_string(i));
      }
      v = static_cast<E>(i);
      return;
    }
    if constexpr (HasEnumNames<E>::value) {
      if (j.is_string()) {
        const auto& names = EnumNames<E>::names;
        for (size_t i = 0; i < names.size(); ++i) {
          if (names[i] == j.get<std::string>()) {
            v = static_cast<E>(i);
            return;
          }
        }
        ctx.Fail("unknown value '" + j.get<std::string>() + "'");
      }
    }
    ctx.Fail("expected a value name or number, found " + JsonKind(j));
  }
  static nlohmann::json Write(E v, const WriteContext&) {
    if constexpr (HasEnumNames<E>::value) {
      const auto i = static_cast<size_t>(v);
      if (i < EnumNames<E>::names.size()) return std::string(EnumNames<E>::names[i]);
    }
    return static_cast<int>(v);
  }
};

template <class X>
struct Codec<std::vector<X>> {
  static void Read(const nlohmann::json& j, std::vector<X>& v, const ReadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected a list, found " + JsonKind(j));
    std::vector<X> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string index = "[";
      index += std::to_string(i);
      index += ']';
      Codec<X>::Read(j[i], out[i], ctx.At(index));
    }
    v = std::move(out);
  }
  static nlohmann::json Write(const std::vector<X>& v, const WriteContext& ctx) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& x : v) out.push_back(Codec<X>::Write(x, ctx));
    return out;
  }
};

// Plain records edited inline (a catalogue entry, a button's look). Specialise with
//   static void Describe(RecordBuilder<R>& b) { b.Field("id", &R::id); ... }
template <class R>
struct RecordFields;

template <class R>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<void(R&, const nlohmann::json&, const ReadContext&)> read;
    std::function<nlohmann::json(const R&, const WriteContext&)> write;
  };
  template <class F>
  RecordBuilder& Field(std::string name, F R::*member) {
    entries.push_back(
        {std::move(name),
         [member](R& r, const nlohmann::json& j, const ReadContext& ctx) { Codec<F>::Read(j, r.*member, ctx); },
         [member](const R& r, const WriteContext& ctx) { return Codec<F>::Write(r.*member, ctx); }});
    return *this;
  }
  // A field whose value must also pass `check`, which returns what is wrong with it (empty when
  // nothing is): the load names the file, the object and the field.
  template <class F, class Check>
  RecordBuilder& Field(std::string name, F R::*member, Check check) {
    entries.push_back({std::move(name),
                       [member, check](R& r, const nlohmann::json& j, const ReadContext& ctx) {
                         Codec<F>::Read(j, r.*member, ctx);
                         if (const std::string problem = check(r.*member); !problem.empty()) ctx.Fail(problem);
                       },
                       [member](const R& r, const WriteContext& ctx) { return Codec<F>::Write(r.*member, ctx); }});
    return *this;
  }
  std::vector<Entry> entries;
};

template <class R>
struct Codec<R, std::void_t<decltype(RecordFields<R>::Describe)>> {
  static const RecordBuilder<R>& Fields() {
    static const RecordBuilder<R> b = [] {
      RecordBuilder<R> x;
      RecordFields<R>::Describe(x);
      return x;
    }();
    return b;
  }
  static void Read(const nlohmann::json& j, R& v, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object, found " + JsonKind(j));
    R out{};
    for (auto it = j.begin(); it != j.end(); ++it) {
      const auto* e = Find(it.key());
      if (!e) ctx.Fail("unknown field '" + it.key() + "'");
      e->read(out, it.value(), ctx.At("." + it.key()));
    }
    v = std::move(out);
  }
  static nlohmann::json Write(const R& v, const WriteContext& ctx) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& e : Fields().entries) out[e.name] = e.write(v, ctx);
    return out;
  }
  static const typename RecordBuilder<R>::Entry* Find(const std::string& name) {
    for (const auto& e : Fields().entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
};

template <>
struct Codec<Ref<GameObject>> {
  static void Read(const nlohmann::json& j, Ref<GameObject>& v, const ReadContext& ctx);
  static nlohmann::json Write(const Ref<GameObject>& v, const WriteContext& ctx);
};

// "Path/To/Object:TypeName" split into the object's path and the type name ("" without a suffix).
std::pair<std::string_view, std::string_view> SplitComponentPath(std::string_view text);
// The object at `path` of the file being read; fails when there is none.
GameObject& ResolveObjectPath(std::string_view path, const ReadContext& ctx);
// Whether `c`'s registered type is `typeName` or derives from it.
bool IsOfType(const Component& c, std::string_view typeName);
// Fails unless `typeName` is a registered component type.
void RequireComponentType(std::string_view typeName, const ReadContext& ctx);

// The first component of `o` that is a C and, when typeName is given, of that registered type.
template <class C>
C* FindComponentOfType(const GameObject& o, std::string_view typeName) {
  for (const auto& c : o.components()) {
    if (auto* t = dynamic_cast<C*>(c.get()); t && (typeName.empty() || IsOfType(*t, typeName))) return t;
  }
  return nullptr;
}

template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static void Read(const nlohmann::json& j, Ref<C>& v, const ReadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) ctx.Fail("expected the path of an object, found " + JsonKind(j));
    const auto [path, typeName] = SplitComponentPath(j.get_ref<const std::string&>());
    if (!typeName.empty()) RequireComponentType(typeName, ctx);
    GameObject& o = ResolveObjectPath(path, ctx);
    C* c = FindComponentOfType<C>(o, typeName);
    if (!c)
      ctx.Fail("object '" + std::string(path) + "' has no " +
               (typeName.empty() ? TypeNameOf(typeid(C)) : std::string(typeName)));
    v = c;
  }
  // The suffix is written only when the object has another C ahead of this one.
  static nlohmann::json Write(const Ref<C>& v, const WriteContext& ctx) {
    if (!v) return nullptr;
    const GameObject& o = v->gameObject();
    std::string path = ctx.pathOf(&o);
    if (FindComponentOfType<C>(o, "") == v.get()) return path;
    const std::string& typeName = v->typeName();
    if (FindComponentOfType<C>(o, typeName) != v.get()) {
      throw std::runtime_error("refers to a " + typeName + " of '" + path +
                               "' behind another of its kind, which a path cannot name");
    }
    return path + ":" + typeName;
  }
};

// A template named by resource path; loaded on first use and shared.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  bool empty() const { return path_.empty(); }
  explicit operator bool() const { return !path_.empty(); }
  // Loads the template (once). Throws DataError when it cannot be loaded.
  const Template& get() const;
  const Template* operator->() const { return &get(); }

 private:
  std::string path_;
  mutable std::shared_ptr<const Template> loaded_;
};

template <>
struct Codec<TemplateRef> {
  static void Read(const nlohmann::json& j, TemplateRef& v, const ReadContext& ctx);
  static nlohmann::json Write(const TemplateRef& v, const WriteContext&) { return v.path(); }
};

// Any other content file named by resource path (a mesh description, a sound's parameters).
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
  friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

template <>
struct Codec<AssetRef> {
  static void Read(const nlohmann::json& j, AssetRef& v, const ReadContext& ctx);
  static nlohmann::json Write(const AssetRef& v, const WriteContext&) { return v.path; }
};

}  // namespace engine
