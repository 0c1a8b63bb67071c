/*
 * Gives components their shared behaviour by forwarding to the scene that holds their object, and
 * keeps a table of type names. Routines, timers and enable changes go from the component through
 * its object to the scene, which does the work. These calls do nothing, or return 0 or false,
 * while the component has no object or the object has no scene.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <typeindex>

namespace engine {
namespace {

// A local static is built on first use, so names can be set even during static initialisation. Map
// nodes do not move, so references to names stay valid as the table grows.
std::map<std::type_index, std::string>& TypeNames() {
  static std::map<std::type_index, std::string> names;
  return names;
}

// Keeps what follows the last "::", so "engine::Scene" gives "Scene"; if demangling fails, the raw
// name is used.
std::string Demangle(const char* name) {
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string s = (status == 0 && out) ? out : name;
  std::free(out);
  const size_t colon = s.rfind("::");
  return colon == std::string::npos ? s : s.substr(colon + 2);
}

}  // namespace

void SetTypeName(const std::type_info& type, std::string name) { TypeNames()[type] = std::move(name); }

const std::string& TypeNameOf(const std::type_info& type) {
  auto& names = TypeNames();
  auto it = names.find(type);
  if (it == names.end()) it = names.emplace(type, Demangle(type.name())).first;
  return it->second;
}

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

// Needs an object that is in a scene, since neither pointer is checked.
Scene& Component::scene() const { return *object_->scene(); }

const std::string& Component::typeName() const {
  static const std::string unknown = "Component";
  return typeName_ ? *typeName_ : unknown;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake, or under an inactive parent, only the flag changes.
  if (object_ && object_->scene() && awoken_ && object_->activeInHierarchy()) {
    object_->scene()->EnableChanged(this, enabled);
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

RoutineId Component::StartRoutine(Routine routine) {
  if (!object_ || !object_->scene()) return 0;
  return object_->scene()->StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (object_ && object_->scene()) object_->scene()->StopRoutine(id);
}

void Component::StopAllRoutines() {
  if (object_ && object_->scene()) object_->scene()->StopRoutinesOf(this);
}

void Component::InvokeRepeating(std::string name, float delay, float rate, std::function<void()> fn) {
  if (object_ && object_->scene()) object_->scene()->AddTimer(this, std::move(name), delay, rate, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
  if (object_ && object_->scene()) object_->scene()->CancelTimers(this, name, false);
}

void Component::CancelInvoke() {
  if (object_ && object_->scene()) object_->scene()->CancelTimers(this, {}, true);
}

bool Component::IsInvoking(std::string_view name) const {
  return object_ && object_->scene() && object_->scene()->HasTimer(this, name);
}

}  // namespace engine
