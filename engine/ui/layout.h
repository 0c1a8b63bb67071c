// UiLayout: places the widgets of a scene's canvases on the screen, as widget.h describes.
//
// Every object with a UiCanvas, active in the hierarchy, is a root, in scene order; its rectangle
// is the whole screen in its canvas units. Below it each object is placed in its parent's
// rectangle: a widget by its anchors, size, pivot and transform; an object without a widget is a
// group that fills its parent's rectangle, moved, turned and scaled by its transform. One widget
// per object (the first). A disabled widget component is not placed (neither drawn nor hit) but
// its children are.
//
// Placements come out in draw order. The scratch it keeps is reused, so that after the first few
// frames a layout allocates nothing.
#pragma once

#include "engine/ui/ui_system.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Scene;

class UiLayout {
 public:
  // Lays out `scene` for a screen of `screen` pixels into `out` (cleared first).
  void Run(const Scene& scene, glm::vec2 screen, std::vector<Placement>& out);

  // Per placement of the last run, in the same order: toScreen without the pressed look's scale,
  // so that a held button does not shrink out from under the pointer.
  const std::vector<glm::mat3>& hitToScreen() const { return hit_; }

 private:
  struct Frame;
  struct Child {
    int depth;
    GameObject* object;
  };

  void FindCanvases(GameObject& o);
  void PlaceCanvas(GameObject& o, UiCanvas& canvas);
  void Place(GameObject& o, const Frame& parent);
  void PlaceChildren(GameObject& o, const Frame& frame);
  void Emit(Widget& w, const Frame& f, const glm::vec4& clip);

  glm::vec2 screen_{0.0f};
  std::vector<Placement>* out_ = nullptr;
  std::vector<glm::mat3> hit_;
  std::vector<Child> order_;  // children waiting to be placed, each level's run sorted by depth
};

}  // namespace engine
