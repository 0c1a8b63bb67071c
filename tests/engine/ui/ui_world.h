// A small interface world for the toolkit's tests: an Engine with an empty scene, Input and the
// UiSystem taking part in every frame (the UI after Input, as in the app), one canvas to hang
// widgets on, and a pointer driven in screen pixels (origin bottom left).
//
// Host is a component with handlers that writes each call into the world's journal; PressProbe is
// a game-side receiver of presses.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui_test {

inline constexpr double kFrame = 1.0 / 60;

inline std::vector<std::string>* g_journal = nullptr;

inline void Note(const std::string& line) {
  if (g_journal) g_journal->push_back(line);
}

class Host : public engine::Component {
 public:
  void ButtonGo() { Note(gameObject().name() + " go"); }
  void ButtonStop() { Note(gameObject().name() + " stop"); }
  void Finished() { Note(gameObject().name() + " finished"); }
};

class PressProbe : public engine::Component, public engine::PressReceiver {
 public:
  void OnPress(bool isDown) override { Note(gameObject().name() + (isDown ? " down" : " up")); }
};

inline void RegisterTestTypes() {
  engine::RegisterWidgetTypes();
  auto& r = engine::TypeRegistry::Get();
  r.Register<Host>("Host")
      .Method("ButtonGo", &Host::ButtonGo)
      .Method("ButtonStop", &Host::ButtonStop)
      .Method("Finished", &Host::Finished);
  r.Register<PressProbe>("PressProbe");
}

class UiWorld {
 public:
  explicit UiWorld(glm::ivec2 screen = {720, 1280}) {
    RegisterTestTypes();
    g_journal = &journal;
    engine.SetScene(std::make_unique<engine::Scene>("ui"));
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    SetScreen(screen);
    canvasObject = scene().CreateObject("Canvas");
    canvas = canvasObject->AddComponent<engine::UiCanvas>();
  }
  ~UiWorld() { g_journal = nullptr; }

  engine::Scene& scene() { return *engine.scene(); }
  void SetScreen(glm::ivec2 screen) { input.SetScreenSize(screen.x, screen.y); }
  glm::vec2 screen() const { return ui.screenSize(); }

  // A new object under `parent` (the canvas when null) with a widget of type W.
  template <class W = engine::Widget>
  W& Add(const std::string& name, engine::GameObject* parent = nullptr, glm::vec2 size = {100, 100},
         glm::vec2 position = {0, 0}) {
    engine::GameObject* o = scene().CreateObject(name, &(parent ? parent : canvasObject)->transform());
    o->transform().SetLocalPosition({position, 0.0f});
    W* w = o->AddComponent<W>();
    w->size = size;
    return *w;
  }
  // A button: a widget with a Button whose click calls `onClick` up the tree.
  engine::Button& AddButton(const std::string& name, engine::GameObject* parent = nullptr, glm::vec2 size = {100, 100},
                            glm::vec2 position = {0, 0}, const std::string& onClick = "ButtonGo") {
    engine::GameObject& o = Add(name, parent, size, position).gameObject();
    engine::Button* b = o.AddComponent<engine::Button>();
    b->onClick = onClick;
    return *b;
  }

  // Where the canvas point `canvasPoint` (design units from the screen centre) is on screen.
  glm::vec2 At(glm::vec2 canvasPoint) const { return screen() * 0.5f + canvasPoint * ui.canvasScale(); }

  void Press(glm::vec2 canvasPoint) { input.PointerDown(At(canvasPoint)); }
  void Move(glm::vec2 canvasPoint) { input.PointerMove(At(canvasPoint)); }
  void Release(glm::vec2 canvasPoint) { input.PointerUp(At(canvasPoint)); }
  void Tap(glm::vec2 canvasPoint) {
    Press(canvasPoint);
    Run(1);
    Release(canvasPoint);
    Run(1);
  }

  void Run(int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(dt);
  }
  void RunSeconds(double seconds, double dt = kFrame) { Run(static_cast<int>(seconds / dt + 0.5), dt); }

  // The placement of the widget on `o` in a fresh layout; fails the test when there is none.
  const engine::Placement& PlacementOf(const engine::GameObject& o) {
    for (const auto& p : ui.Layout()) {
      if (&p.widget->gameObject() == &o) return p;
    }
    ADD_FAILURE() << "'" << o.name() << "' is not placed";
    static const engine::Placement none;
    return none;
  }
  // Names of the placed objects, in draw order.
  std::vector<std::string> DrawOrder() {
    std::vector<std::string> names;
    for (const auto& p : ui.Layout()) names.push_back(p.widget->gameObject().name());
    return names;
  }

  std::vector<std::string> journal;
  engine::Input input;
  engine::UiSystem ui;
  // Last, so that it goes first: its scene's teardown still finds the systems.
  engine::Engine engine;
  engine::GameObject* canvasObject = nullptr;
  engine::UiCanvas* canvas = nullptr;
};

// A point of a placed widget's own rectangle (fractions: 0,0 bottom left) on screen.
inline glm::vec2 ScreenPoint(const engine::Placement& p, glm::vec2 fraction) {
  const glm::vec2 local = p.min + (p.max - p.min) * fraction;
  return glm::vec2(p.toScreen * glm::vec3(local, 1.0f));
}

}  // namespace ui_test
