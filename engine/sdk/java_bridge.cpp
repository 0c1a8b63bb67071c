/*
 * Turns a class name into a native object through a table of factories shared by the whole
 * process, and forwards method calls to it. Call and CallBool both pass through Run, which logs an
 * unknown method but stays silent on a handle that NewObject left empty.
 */
#include "engine/sdk/java_bridge.h"

#include "engine/core/log.h"

#include <map>

namespace engine::sdk {
namespace {

// Built on the first call, so a registration made during static initialisation finds the map
// ready.
std::map<std::string, JavaBridge::Factory, std::less<>>& Classes() {
  static std::map<std::string, JavaBridge::Factory, std::less<>> classes;
  return classes;
}

}  // namespace

void JavaBridge::RegisterClass(const std::string& className, Factory factory) {
  Classes()[className] = std::move(factory);
}

void JavaBridge::UnregisterClass(const std::string& className) { Classes().erase(className); }

JavaObject JavaBridge::NewObject(const std::string& className) {
  const auto it = Classes().find(className);
  // Calling an empty std::function would throw, so a name registered with one counts as unknown.
  if (it == Classes().end() || !it->second) {
    log::Error("no native class '{}' on this platform", className);
    return {};
  }
  std::shared_ptr<NativeObject> object = it->second();
  if (!object) {
    log::Error("native class '{}' could not be constructed", className);
    return {};
  }
  return JavaObject(className, std::move(object));
}

bool JavaObject::Run(std::string_view method, bool& result) const {
  if (!object_) return false;  // its failed construction has said so already
  if (!object_->Invoke(method, result)) {
    log::Error("native class '{}' has no method '{}'", className_, method);
    return false;
  }
  return true;
}

void JavaObject::Call(std::string_view method) const {
  bool ignored = false;
  Run(method, ignored);
}

bool JavaObject::CallBool(std::string_view method) const {
  bool result = false;
  return Run(method, result) && result;
}

}  // namespace engine::sdk
