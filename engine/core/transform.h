// Position, rotation and scale of a scene object, relative to its parent, and the ordered list of
// its children. A Transform is part of its GameObject and owns the children's objects.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& r);
  void SetLocalScale(const glm::vec3& s);
  // Local rotation from Euler angles in degrees, applied about z, then x, then y.
  void SetLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  void SetPositionAndRotation(const glm::vec3& world, const glm::quat& rotation);

  const glm::mat4& localToWorld() const;
  glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  Transform* parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: to the scene's top level). With worldPositionStays
  // the object keeps its world pose; otherwise it keeps its local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  size_t childCount() const { return children_.size(); }
  Transform& GetChild(size_t index) const;
  // A direct child by name, or a descendant by a path of names joined with '/'; inactive children
  // included. nullptr when there is none.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  // Links `child` as the last child of an object that is not live yet (loaders building a tree).
  void AttachBuiltChild(std::unique_ptr<GameObject> child);
  bool IsChildOf(const Transform& ancestor) const;

  // Bumped whenever this transform's world pose may have changed (its own values or an ancestor's).
  uint64_t worldVersion() const;

 private:
  friend class GameObject;
  friend class Scene;
  friend void DestroyImmediate(GameObject* object);

  void MarkDirty();
  std::unique_ptr<GameObject> DetachChild(GameObject& child);
  void AttachChild(std::unique_ptr<GameObject> child, int index = -1);

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

}  // namespace engine
