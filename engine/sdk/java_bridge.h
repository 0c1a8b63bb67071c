// The engine's bridge to native (Java) classes, as the game reaches it: construct an object of a
// class named by its fully qualified name with no arguments, and call its methods, which take no
// arguments, for nothing or for a boolean.
//
// Desktop stand-in: native classes live in a registry by name. Nothing is registered on desktop,
// so constructing any class fails, with one log line naming it ("no native class 'com.x.Y' on this
// platform") and an empty handle; nothing is thrown into the caller. Tests register classes of
// their own. Calls run synchronously on the caller's thread; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine::sdk {

// An object of a native class.
class NativeObject {
 public:
  virtual ~NativeObject() = default;
  // Runs the method `method`; false when the class has none of that name. A method with a boolean
  // result writes it to `result`.
  virtual bool Invoke(std::string_view method, bool& result) = 0;
};

// A handle to a native object; empty when construction failed. Copies share the object.
class JavaObject {
 public:
  JavaObject() = default;
  explicit operator bool() const { return object_ != nullptr; }
  const std::string& className() const { return className_; }

  // Calls `method`. On an empty handle nothing happens (its failed construction was logged); a
  // method the class lacks gives one log line. CallBool gives false in both cases.
  void Call(std::string_view method) const;
  bool CallBool(std::string_view method) const;

 private:
  friend class JavaBridge;
  JavaObject(std::string className, std::shared_ptr<NativeObject> object)
      : className_(std::move(className)), object_(std::move(object)) {}
  bool Run(std::string_view method, bool& result) const;

  std::string className_;
  std::shared_ptr<NativeObject> object_;
};

class JavaBridge {
 public:
  using Factory = std::function<std::unique_ptr<NativeObject>()>;

  // Makes `className` constructible; a second registration of the name replaces the first.
  static void RegisterClass(const std::string& className, Factory factory);
  static void UnregisterClass(const std::string& className);
  // An object of `className` made with no arguments; empty, with one log line, when there is no
  // such class or its constructor gave nothing.
  static JavaObject NewObject(const std::string& className);
};

}  // namespace engine::sdk
