/*
 * Keeps each object's local pose, derives its world pose on demand and moves objects between
 * parents. Every setter ends in MarkDirty, which flags the whole subtree; the next read rebuilds
 * the cached matrix and rotation, parents first. World setters convert through the parent and
 * store local values, so the local pose is the single source. Ownership follows the tree: a
 * child's unique_ptr sits in its parent's list, and reparenting carries it from one list to
 * another.
 */
#include "engine/core/transform.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cassert>
#include <stdexcept>

namespace engine {

Transform::~Transform() = default;

void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  // Goes on into children that are already dirty, because version_ must rise for the whole subtree
  // on each change, even if no pose was read in between.
  for (auto& c : children_) c->transform_.MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& r) {
  localRotation_ = glm::normalize(r);
  MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  SetLocalRotation(qy * qx * qz);
}

const glm::mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Scale acts first, then rotation, then translation: with scale 2, 90 degrees about y and
    // position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 0, -2) and lastly (5, 0, -2).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    // Kept apart from the matrix, whose axes also carry scale. Normalizing at each level stops
    // rounding errors from growing with depth.
    worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

glm::quat Transform::rotation() const {
  if (dirty_) localToWorld();
  return worldRotation_;
}

// A per-component product that ignores rotations between levels, so it is approximate for a
// rotated child of an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const glm::vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const glm::quat& world) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const glm::vec3& world, const glm::quat& r) {
  SetPosition(world);
  SetRotation(r);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

Transform& Transform::GetChild(size_t index) const { return children_.at(index)->transform_; }

// Takes the first name match at each level and does not backtrack: with two children "A", "A/B"
// searches only the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const auto& c : at->children_) {
      if (c->name() == part) {
        next = &c->transform_;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
  // With neither parent nor scene the object's own children are searched; it is not among them, so
  // the result is 0.
  const auto& list = parent_ ? parent_->children_ : (owner_.scene() ? owner_.scene()->roots() : children_);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == &owner_) return static_cast<int>(i);
  }
  return 0;
}

// A transform counts as its own child here, which lets SetParent refuse the object itself as well
// as its descendants.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

uint64_t Transform::worldVersion() const { return version_; }

std::unique_ptr<GameObject> Transform::DetachChild(GameObject& child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == &child) {
      // Taken out before the erase, which would otherwise destroy the object.
      std::unique_ptr<GameObject> out = std::move(*it);
      children_.erase(it);
      out->transform_.parent_ = nullptr;
      return out;
    }
  }
  return nullptr;
}

void Transform::AttachBuiltChild(std::unique_ptr<GameObject> child) { AttachChild(std::move(child)); }

void Transform::AttachChild(std::unique_ptr<GameObject> child, int index) {
  child->transform_.parent_ = this;
  child->transform_.MarkDirty();
  if (index < 0 || index >= static_cast<int>(children_.size())) {
    children_.push_back(std::move(child));
  } else {
    children_.insert(children_.begin() + index, std::move(child));
  }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this))
    throw std::logic_error("SetParent: '" + owner_.name() + "' would become its own ancestor");
  // Read before unlinking, since all three are computed through the old parent.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();

  Scene* scene = owner_.scene();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    self = parent_->DetachChild(owner_);
  } else if (scene) {
    self = scene->TakeRoot(owner_);
  }
  if (!self) throw std::logic_error("SetParent: '" + owner_.name() + "' has no owner to leave");

  if (parent) {
    parent->AttachChild(std::move(self));
  } else if (scene) {
    scene->AddRoot(std::move(self));
  } else {
    throw std::logic_error("SetParent: '" + owner_.name() + "' is not in a scene and has no new parent");
  }

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Divides out the new parent's scale: world scale 2 under a parent of scale 4 gives local
    // scale 0.5.
    const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    SetLocalScale(worldScale / parentScale);
  } else {
    MarkDirty();
  }
  // Comes last, so whatever it sets off sees the new parent and the final pose.
  owner_.RefreshActiveInHierarchy();
}

}  // namespace engine
