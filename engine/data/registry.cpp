/*
 * Keeps one TypeInfo per registered name, reachable by name or by C++ type, and runs the tree
 * checks stored in it. byName_ owns the entries while byType_ points at the same ones, so an entry
 * must keep its address. A base has to be registered before another type takes over its
 * description.
 */
#include "engine/data/registry.h"

#include <stdexcept>

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

bool TypeInfo::IsA(std::string_view typeName) const {
  if (name == typeName) return true;
  // Base() copies the base's own list as well, so this flat scan also finds indirect bases.
  for (const auto& b : baseNames) {
    if (b == typeName) return true;
  }
  return false;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(const std::string& name, const std::type_info& type) {
  if (auto it = byName_.find(name); it != byName_.end()) {
    if (*it->second->type != type) throw std::logic_error("component type name '" + name + "' registered twice");
    // Registering again (a second engine in one process) starts the description afresh.
    *it->second = TypeInfo{};
    it->second->name = name;
    it->second->type = &type;
    return *it->second;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = &type;
  TypeInfo& ref = *info;
  byName_.emplace(name, std::move(info));
  byType_[std::type_index(type)] = &ref;
  SetTypeName(type, name);
  return ref;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo& TypeRegistry::Require(const std::type_info& type) const {
  const TypeInfo* info = Find(type);
  if (!info) throw std::logic_error("type '" + TypeNameOf(type) + "' is used as a base before it is registered");
  return *info;
}

namespace {

void CheckObject(const GameObject& o, CheckContext& ctx) {
  for (const auto& c : o.components()) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeid(*c));
    // An unregistered type has no checks to run; the object's other components and its children
    // are still visited.
    if (!type) continue;
    for (const CheckFn& check : type->checks) check(*c, ctx);
  }
  const Transform& t = o.transform();
  // One path string serves the whole walk: at "Level/Pin" length is 9, a child "Top" makes it
  // "Level/Pin/Top", and it is cut back to 9 characters before the next sibling.
  const size_t length = ctx.objectPath.size();
  for (size_t i = 0; i < t.childCount(); ++i) {
    const GameObject& child = t.GetChild(i).gameObject();
    ctx.objectPath += '/';
    ctx.objectPath += child.name();
    CheckObject(child, ctx);
    ctx.objectPath.resize(length);
  }
}

}  // namespace

void CheckBuiltTree(const GameObject& root, const std::string& file, const Transform* above) {
  CheckContext ctx;
  ctx.file = file;
  ctx.objectPath = root.name();
  ctx.above = above;
  CheckObject(root, ctx);
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> out;
  // byName_ is a sorted map, so the names come out in ascending order.
  for (const auto& [name, info] : byName_) out.push_back(name);
  return out;
}

}  // namespace engine
