/*
 * Builds up and takes apart single objects: attaches components, keeps the cached active flag of a
 * subtree in step with its parents, and passes removal on to the owning scene. Components added
 * before an object has a scene get their hooks when a scene adopts it.
 */
#include "engine/core/game_object.h"

#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Refs to this object and its components read as empty before anything is freed.
  EndLife();
  for (auto& c : components_) c->EndLife();
  // Children go first so that each object's components are freed before its parent's.
  while (!transform_.children_.empty()) transform_.children_.pop_back();
  components_.clear();
}

void GameObject::AddComponentImpl(std::unique_ptr<Component> c, uint32_t hooks, const std::type_info& type) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->hooks_ = hooks;
  raw->typeName_ = &TypeNameOf(type);
  components_.push_back(std::move(c));
  if (scene_) {
    scene_->Register(raw);
    scene_->CallAwake(raw);
    if (activeInHierarchy_ && raw->enabled_ && raw->object_ == this) scene_->EnableChanged(raw, true);
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  const bool now = activeSelf_ && (parent == nullptr || parent->gameObject().activeInHierarchy_);
  // An unchanged flag ends the walk here, since the children's flags depend on nothing else above
  // them.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (scene_) scene_->ActivationChanged(*this, now);
  for (auto& child : transform_.children_) child->RefreshActiveInHierarchy();
}

void Destroy(GameObject* object) {
  if (object && object->scene()) object->scene()->Destroy(object);
}

void DestroyImmediate(GameObject* object) {
  if (!object) return;
  if (object->scene()) {
    object->scene()->DestroyImmediate(object);
  } else if (Transform* parent = object->transform().parent()) {
    // A tree still being built: just drop the node.
    parent->DetachChild(*object);
  }
}

}  // namespace engine
