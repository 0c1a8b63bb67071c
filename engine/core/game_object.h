// GameObject: a node of a scene tree, with a Transform, a name, a tag, a layer, an active flag and a
// list of components. Active in the hierarchy means it and all its parents are active.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

class Scene;

class GameObject : public Lifetime {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // The scene this object lives in; nullptr for objects that are only being built or that belong
  // to a template's prototype.
  Scene* scene() const { return scene_; }
  // Destroy was called and the end of the frame has not removed the object yet.
  bool isDestroying() const { return destroying_; }

  // A top-level object that moves on into the next scene when the scene is replaced, instead of
  // going with it (see Scene::MoveRootTo). Objects under a parent go with their root.
  void DontDestroyOnLoad() { dontDestroyOnLoad_ = true; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  // Adds a component. On a live object it runs Awake and, if active, OnEnable before returning.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponentImpl(std::move(c), HookBitsOf<T>(), typeid(T));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Depth first, this object first. Inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const GameObject& o) {
      for (const auto& c : o.components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      }
      return true;
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Visits this object and its descendants depth first; `visit` returns false to stop. Inactive
  // subtrees are skipped unless includeInactive.
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(*this)) return false;
    for (size_t i = 0; i < transform_.childCount(); ++i) {
      if (!transform_.GetChild(i).gameObject().Walk(includeInactive, visit)) return false;
    }
    return true;
  }

 private:
  friend class Transform;
  friend class Scene;
  friend class Component;

  void AddComponentImpl(std::unique_ptr<Component> c, uint32_t hooks, const std::type_info& type);
  void RefreshActiveInHierarchy();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool dontDestroyOnLoad_ = false;
  Scene* scene_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Removes `object` and its subtree at the end of the frame.
void Destroy(GameObject* object);
// Removes `object` and its subtree now. For authoring tools and scene teardown; game code uses Destroy.
void DestroyImmediate(GameObject* object);

}  // namespace engine
