// The component registry: every component type the data files may name, with its fields and the
// methods a widget may be bound to. Loading, saving and the authoring tools all go through it.
//
//   TypeRegistry::Get().Register<Bowling>("Bowling")
//       .Field("hideEffect", &Bowling::hideEffect)
//       .Field("bowlingWobbleRotZ", &Bowling::bowlingWobbleRotZ);
//   TypeRegistry::Get().Register<GameManager>("GameManager").Base<TarvoGameManager>()
//       .Method("ButtonStartGame", &GameManager::ButtonStartGame);
//
// A field's C++ type picks its codec (codecs.h): numbers, text, vectors, colours, enums, lists,
// plain records, references to objects and components of the same file (by path), templates and
// assets (by resource path).
//
// A type may register checks of its own values (a mass above zero, a hull with a volume): they run
// on every build, as soon as the component's fields are read, see TypeBuilder::CheckValues. It may
// also register checks that need the whole tree (a handler name binds to a method up the tree):
// they run once the outermost build is complete, see CheckBuiltTree.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, const ReadContext&)> read;
  std::function<nlohmann::json(const Component&, const WriteContext&)> write;
};

// Where a check of a built tree runs, for the error it raises.
struct CheckContext {
  std::string file;
  std::string objectPath;
  // The live object the tree's top is about to be put under; null for the top of a scene.
  const Transform* above = nullptr;

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw DataError(file, objectPath, field, problem);
  }
};

using CheckFn = std::function<void(const Component&, const CheckContext&)>;

// Where a component's own values are checked, for the error it raises. A field is named as the
// file spells it: Fail("mass", ...) names "Rigidbody.mass", or "Ball/Rigidbody.mass" in an override.
struct ValueContext {
  std::string file;
  std::string objectPath;
  std::string fieldPrefix;  // "Rigidbody.", "Ball/Rigidbody."

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw DataError(file, objectPath, fieldPrefix + field, problem);
  }
};

using ValueCheckFn = std::function<void(const Component&, const ValueContext&)>;

struct TypeInfo {
  std::string name;
  const std::type_info* type = nullptr;
  std::function<Component*(GameObject&)> add;  // empty for abstract bases
  std::vector<FieldInfo> fields;
  std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
  std::vector<std::string> baseNames;     // nearest first
  std::vector<CheckFn> checks;            // the base types' first
  std::vector<ValueCheckFn> valueChecks;  // the base types' first

  const FieldInfo* FindField(std::string_view field) const;
  bool IsA(std::string_view typeName) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F, class Owner>
  TypeBuilder& Field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>);
    FieldInfo f;
    f.name = name;
    f.read = [member](Component& c, const nlohmann::json& j, const ReadContext& ctx) {
      Codec<F>::Read(j, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c, const WriteContext& ctx) {
      return Codec<F>::Write(static_cast<const T&>(c).*member, ctx);
    };
    Replace(std::move(f));
    return *this;
  }

  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)()) {
    static_assert(std::is_base_of_v<Owner, T>);
    info_.methods[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

  // A check of a component of this type in its finished tree (see CheckBuiltTree); throws
  // through CheckContext::Fail.
  TypeBuilder& Check(std::function<void(const T&, const CheckContext&)> check) {
    info_.checks.push_back([check = std::move(check)](const Component& c, const CheckContext& ctx) {
      check(static_cast<const T&>(c), ctx);
    });
    return *this;
  }

  // A check of a component's own values, run by every build once the component's fields (and an
  // instance's overrides) are read, so that a broken value is refused where the file is loaded;
  // throws through ValueContext::Fail.
  TypeBuilder& CheckValues(std::function<void(const T&, const ValueContext&)> check) {
    info_.valueChecks.push_back([check = std::move(check)](const Component& c, const ValueContext& ctx) {
      check(static_cast<const T&>(c), ctx);
    });
    return *this;
  }

  // Takes over the fields, methods and checks of an already registered base type.
  template <class B>
  TypeBuilder& Base();

 private:
  void Replace(FieldInfo f) {
    for (auto& existing : info_.fields) {
      if (existing.name == f.name) {
        existing = std::move(f);
        return;
      }
    }
    info_.fields.push_back(std::move(f));
  }

  TypeInfo& info_;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  template <class T>
  TypeBuilder<T> Register(std::string name) {
    TypeInfo& info = Add(name, typeid(T));
    if constexpr (!std::is_abstract_v<T>) {
      info.add = [](GameObject& o) -> Component* { return o.AddComponent<T>(); };
    }
    return TypeBuilder<T>(info);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  const TypeInfo& Require(const std::type_info& type) const;
  std::vector<std::string> Names() const;

 private:
  TypeInfo& Add(const std::string& name, const std::type_info& type);

  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  const TypeInfo& base = TypeRegistry::Get().Require(typeid(B));
  for (const auto& f : base.fields) Replace(f);
  for (const auto& [name, m] : base.methods) info_.methods.emplace(name, m);
  info_.checks.insert(info_.checks.begin(), base.checks.begin(), base.checks.end());
  info_.valueChecks.insert(info_.valueChecks.begin(), base.valueChecks.begin(), base.valueChecks.end());
  info_.baseNames.push_back(base.name);
  info_.baseNames.insert(info_.baseNames.end(), base.baseNames.begin(), base.baseNames.end());
  return *this;
}

// Runs the registered checks of every component in the tree under `root`, inactive objects
// included, as the outermost build that made it (a scene file, a template being instantiated)
// finishes: `above` is where the tree is about to be attached. Throws DataError naming `file`,
// the object path from `root` and the field.
void CheckBuiltTree(const GameObject& root, const std::string& file, const Transform* above);

}  // namespace engine
