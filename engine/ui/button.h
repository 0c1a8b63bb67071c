// Buttons and other widgets that take the pointer.
//
// The pointer (Input's primary pointer) is dispatched from the top down: a press goes to the
// topmost active widget under it that takes presses (a Button, a component that is a
// PressReceiver, or a Widget with raycastTarget), inside every clipping parent. That widget
// claims the pointer (Input::pointerClaimed) until it is released, so the play field never sees a
// press meant for the interface. A click is a release over the same widget, the pointer not having
// moved more than kClickSlop canvas units from where it went down (a swipe over a grid of buttons
// presses none of them).
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

constexpr float kClickSlop = 24.0f;

// Told when the widget on its object is pressed (true) and released (false), wherever the release
// happens. Components that want presses derive from Component and this.
class PressReceiver {
 public:
  virtual void OnPress(bool isDown) = 0;

 protected:
  ~PressReceiver() = default;
};

// A button on the Widget of its object. Its handlers are methods registered with the component
// registry (TypeBuilder::Method), bound by name: on the components of `target`, or, when target is
// unset, of the nearest object from this one up the tree that has a component with that method.
// A name that matches nothing is an error of the data file that names it (file, object, field).
//
// While held the widget shows the pressed look (scaled to pressScale and darkened by pressDarken
// over 80 ms, springing back over 120 ms).
class Button : public Component, public PressReceiver {
 public:
  Ref<GameObject> target;
  std::string onClick;
  std::string onPress;
  std::string onRelease;
  float pressScale = 0.94f;
  float pressDarken = 0.12f;
  bool interactable = true;

  void OnPress(bool isDown) override;
  void Update() override;     // the pressed look
  void OnDisable() override;  // back to rest at once
  // Calls the handler bound to onClick (the toolkit calls this on a click).
  void Click();
  // The button whose onClick handler is running now (so that a handler can answer on the widget
  // that was tapped); null outside a click.
  static Button* Clicking() { return clicking_; }

  // The component and method a handler name resolves to from this button, or nothing.
  struct Bound {
    Component* component = nullptr;
    const std::function<void(Component&)>* method = nullptr;
    explicit operator bool() const { return method != nullptr; }
  };
  Bound Resolve(const std::string& handler) const;

 private:
  void Call(const std::string& handler);
  void ShowLook();

  static inline Button* clicking_ = nullptr;

  bool held_ = false;
  float look_ = 0.0f;        // 0 at rest, 1 fully pressed
  float springFrom_ = 0.0f;  // the look when the press let go
  float spring_ = 1.0f;      // 0..1 through the spring back; 1: done
  bool shown_ = true;        // the widget shows the current look
};

// A widget on which a press does not count as a swipe (the level map's close button area).
class PressArea : public Component, public PressReceiver {
 public:
  bool isPressing = false;
  void OnPress(bool isDown) override { isPressing = isDown; }
};

// One page dot of a paged grid; `dotTag` shows only on the current page's dot.
class ScrollDot : public Component {
 public:
  Ref<GameObject> dotTag;
  void ShowDotTag(bool visible) {
    if (dotTag) dotTag->SetActive(visible);
  }
};

enum class SoundTrigger { OnClick, OnPress, OnRelease };
template <>
struct EnumNames<SoundTrigger> {
  static constexpr std::array<std::string_view, 3> names = {"OnClick", "OnPress", "OnRelease"};
};

// The click sound of a widget: plays `clip` (when set) at `volume` on its trigger; on a click it
// also runs the toolkit's click hook, through which the game sounds its own button click.
class ClickSound : public Component, public PressReceiver {
 public:
  AssetRef clip;
  SoundTrigger trigger = SoundTrigger::OnClick;
  float volume = 1.0f;

  void OnPress(bool isDown) override;
  void OnClicked();
};

}  // namespace engine
