// Widgets: rectangles on the UI canvas, as components on scene objects.
//
// The canvas is the tree under a UiCanvas. Its design size is the canvas's `designSize` (720 x 1280
// unless set); it is scaled to the screen by s = min(screenW / designW, screenH / designH), and its
// own rectangle is the whole screen in canvas units (screen / s), so the design area sits centred
// and an anchored widget can still reach the real screen edges on any shape.
//
// Canvas coordinates: units of the design canvas, x to the right, y UP (as local positions of
// scene objects are read everywhere else). A widget is placed in its parent widget's rectangle:
// - anchorMin / anchorMax are fractions of the parent's rectangle (0,0 bottom left, 1,1 top right).
//   When they are equal the widget has its own `size`, and its pivot sits at that anchor point plus
//   the transform's local position (x, y). When they differ the widget stretches over that part of
//   the parent, plus `size` (so size 0 fills it exactly).
// - pivot is the point of the widget's own rectangle (fractions) that the position places; the
//   transform's local scale and rotation (about z) turn and scale the widget about it, and carry
//   down to its children.
// - children are drawn after their parent; siblings in order of `depth`, then in tree order.
// - colour (a tint) and alpha multiply down the tree.
// Only active objects are laid out, drawn and hit.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <string_view>

namespace engine {

class Widget : public Component {
 public:
  glm::vec2 size{100.0f, 100.0f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  int depth = 0;
  Color color{1, 1, 1, 1};
  float alpha = 1.0f;
  // Takes presses even without a button, so that nothing under it sees them (a modal veil).
  bool raycastTarget = false;
  // Children are drawn and hit only inside this widget's rectangle.
  bool clipChildren = false;

  // Set by the toolkit while a button on this object is held: a visual scale about the pivot and
  // a darkening (0..1), never written into the transform.
  float pressScale = 1.0f;
  float pressDarken = 0.0f;
  // Set by the toolkit's effects (Shake): a visual offset of the widget and its children, in its
  // parent's canvas units, and a colour the tint is drawn toward by flash.a (0: none). Like the
  // pressed look, never written into the transform, and presses still hit the widget at rest.
  glm::vec2 nudge{0.0f, 0.0f};
  Color flash{1, 1, 1, 0};
};

// The root of a UI tree.
class UiCanvas : public Widget {
 public:
  glm::vec2 designSize{720.0f, 1280.0f};
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static constexpr std::array<std::string_view, 3> names = {"Left", "Center", "Right"};
};

// Text in Comfortaa Bold, drawn crisp at the pixel size it is shown at. Fits its rectangle: aligned
// horizontally by `align`, centred vertically, shrunk to the rectangle's width when too long.
class Label : public Widget {
 public:
  std::string text;
  float fontSize = 36.0f;  // canvas units (the height of the font's em)
  TextAlign align = TextAlign::Center;
  // An outline around every glyph (canvas units; 0: none), for text over the 3D view.
  float outline = 0.0f;
  Color outlineColor{0.118f, 0.165f, 0.227f, 0.6f};
  // A soft shadow under the text, offset this far down (canvas units; 0: none).
  float shadow = 0.0f;
};

enum class SpriteShape { None, Rect, Rounded, Circle, Pill };
template <>
struct EnumNames<SpriteShape> {
  static constexpr std::array<std::string_view, 5> names = {"None", "Rect", "Rounded", "Circle", "Pill"};
};

// A shape drawn crisp at any scale (a rectangle, rounded rectangle, circle or pill), with an
// optional vertical gradient, a darker lower edge that makes it look raised, a border, a soft
// shadow, and an icon glyph of Font Awesome on top. `color` (of Widget) tints all of it.
//
// `spriteName` picks a named look from content/ui/sprites.json ("select_01"): when set, the
// entry's values replace the look fields below (changing the name at run time changes the look).
class Sprite : public Widget {
 public:
  std::string spriteName;
  SpriteShape shape = SpriteShape::Rounded;
  float radius = 24.0f;  // Rounded only; canvas units
  Color fill{1, 1, 1, 1};
  Color fillBottom{0, 0, 0, 0};  // alpha 0: no gradient (all `fill`)
  float edge = 0.0f;             // height of the darker lower edge; 0: flat
  Color edgeColor{0, 0, 0, 0.25f};
  float border = 0.0f;  // width of the border inside the edge of the shape; 0: none
  Color borderColor{1, 1, 1, 1};
  float shadow = 0.0f;  // blur of the drop shadow; 0: none
  glm::vec2 shadowOffset{0.0f, -8.0f};
  Color shadowColor{0, 0, 0, 0.25f};
  std::string icon;       // Font Awesome glyph by name ("star", "lock"); "" none
  float iconSize = 0.0f;  // canvas units; 0: 55 % of the smaller side
  Color iconColor{1, 1, 1, 1};
  glm::vec2 iconOffset{0.0f, 0.0f};
  // An outline around the icon glyph (canvas units; 0: none), for an icon over the 3D view.
  float iconOutline = 0.0f;
  Color iconOutlineColor{0.118f, 0.165f, 0.227f, 0.6f};
};

// A bar: a pill track, and a pill fill from the left over `value` (0..1) of its width.
class Slider : public Widget {
 public:
  float value = 0.0f;
  Color trackColor{1, 1, 1, 0.4f};
  Color fillColor{1.0f, 0.478f, 0.102f, 1.0f};
};

// A 3D mesh drawn inside the widget's rectangle, lit by the scene's light as in the game (the
// ball on a shop card). The mesh's bounding sphere fits `fill` of the rectangle's smaller side.
class UiMesh : public Widget {
 public:
  AssetRef mesh;
  glm::vec3 rotation{0.0f};  // Euler degrees, applied before the spin
  float spinSpeed = 0.0f;    // degrees per second of real time about the vertical axis
  float fill = 0.8f;
  float spinAngle = 0.0f;  // current spin, advanced by the toolkit
};

// Registers every type of the toolkit with the component registry.
void RegisterWidgetTypes();

}  // namespace engine
