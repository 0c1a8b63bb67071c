#include "engine/ui/button.h"

#include "engine/data/registry.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Button::OnPress(bool isDown) {
  held_ = isDown;
  // TODO(toolkit): onPress / onRelease handlers
}

void Button::Update() {}

Button::Bound Button::Resolve(const std::string& handler) const {
  if (handler.empty()) return {};
  const GameObject* from = target ? target.get() : &gameObject();
  for (const Transform* t = &from->transform(); t; t = target ? nullptr : t->parent()) {
    for (const auto& c : t->gameObject().components()) {
      const TypeInfo* type = TypeRegistry::Get().Find(typeid(*c));
      if (!type) continue;
      auto it = type->methods.find(handler);
      if (it != type->methods.end()) return {c.get(), &it->second};
    }
  }
  return {};
}

void Button::Click() {
  if (!interactable) return;
  if (Bound b = Resolve(onClick)) (*b.method)(*b.component);
}

void ClickSound::OnPress(bool) {}
void ClickSound::OnClicked() {
  if (UiSystem::Exists()) UiSystem::Get().RunClickHook();
}

}  // namespace engine
