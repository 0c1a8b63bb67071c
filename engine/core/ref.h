// Handles to scene objects and components.
//
// Every GameObject and Component owns a life token. A Ref<T> keeps a weak view of that token beside the
// raw pointer, so it reads as empty the moment the object is removed from its scene (at the end of the
// frame for Destroy, at once for DestroyImmediate). Game code keeps Refs, never raw pointers, across
// frames.
#pragma once

#include <memory>
#include <type_traits>

namespace engine {

// Base of everything a Ref can point at.
class Lifetime {
 public:
  Lifetime() : life_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  virtual ~Lifetime() = default;

  const std::shared_ptr<char>& life() const { return life_; }

 protected:
  // Makes every Ref to this object read as empty, before the object itself is freed.
  void EndLife() { life_.reset(); }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = p->life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // True when the Ref was set and its object is gone (as opposed to never set).
  bool expired() const { return ptr_ && life_.expired(); }
  void reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

}  // namespace engine
