/*
 * Binds a handler name to a registered method by asking the component registry about each
 * component of an object and, without a target, of the objects above it.
 */
#include "engine/data/handlers.h"

#include "engine/data/registry.h"

namespace engine {
namespace {

BoundMethod FindOn(const GameObject& o, std::string_view name) {
  for (const auto& c : o.components()) {
    // The dereferenced component gives its dynamic type; one whose type is not registered is
    // passed over.
    const TypeInfo* type = TypeRegistry::Get().Find(typeid(*c));
    if (!type) continue;
    if (auto it = type->methods.find(name); it != type->methods.end()) return {c.get(), &it->second};
  }
  return {};
}

}  // namespace

BoundMethod FindHandler(const GameObject& from, const GameObject* target, std::string_view name,
                        const Transform* above) {
  if (name.empty()) return {};
  if (target) return FindOn(*target, name);
  for (const Transform* t = &from.transform(); t;) {
    if (BoundMethod m = FindOn(t->gameObject(), name)) return m;
    if (t->parent()) {
      t = t->parent();
    } else {
      t = above;
      // Cleared so that `above` is used once: when the climb from there runs out of parents, t
      // becomes null and the loop ends.
      above = nullptr;
    }
  }
  return {};
}

void RequireHandler(const GameObject& from, const GameObject* target, const std::string& name, const std::string& field,
                    const CheckContext& ctx) {
  if (name.empty() || FindHandler(from, target, name, ctx.above)) return;
  ctx.Fail(field, target ? "no method '" + name + "' on its target '" + target->name() + "'"
                         : "no method '" + name + "' on this object or any object above it");
}

}  // namespace engine
