// Handlers: methods registered with the component registry (TypeBuilder::Method), reached by name
// from an object the way widgets bind them (a button's click, a tween's finish).
//
// With a target, only the target's components are asked. Without one, the object's own are, then
// each parent's in turn up to the top of the tree; the first component that has a method of that
// name wins. `above` carries the climb on from the top of a tree that is built but not attached
// yet (the parent it is about to be put under), so that a build can be checked before it goes live.
#pragma once

#include "engine/core/game_object.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct CheckContext;

struct BoundMethod {
  Component* component = nullptr;
  const std::function<void(Component&)>* method = nullptr;
  explicit operator bool() const { return method != nullptr; }
};

BoundMethod FindHandler(const GameObject& from, const GameObject* target, std::string_view name,
                        const Transform* above = nullptr);

// For the checks of a built tree (registry.h): fails, naming `field`, when a non-empty `name` binds
// to nothing from `from`.
void RequireHandler(const GameObject& from, const GameObject* target, const std::string& name, const std::string& field,
                    const CheckContext& ctx);

}  // namespace engine
