// UiSystem: the widget toolkit's part of every frame.
//
// At the start of each frame (after Input has latched the pointer) it lays out every active
// canvas for the screen and dispatches the pointer to the widgets (button.h). The renderer asks it
// for the frame's draw list after LateUpdate, so the picture shows what the frame's updates did.
// Headless runs lay out and dispatch all the same, so scripts can tap buttons with no window.
//
// One exists at a time; main thread only.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/widget.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontAtlas;
class SpriteSheet;
class UiPainter;
struct UiDrawList;

// Where one widget lands on the screen this frame.
struct Placement {
  Widget* widget = nullptr;
  // From the widget's own units (canvas units, origin at its pivot point, y up) to screen pixels
  // (origin bottom left, y up): scale, rotation and translation, the canvas scale included.
  glm::mat3 toScreen{1.0f};
  glm::vec2 min{0.0f};  // the widget's rectangle in its own units
  glm::vec2 max{0.0f};
  Color tint{1, 1, 1, 1};                    // colour and alpha, multiplied down the tree, darkened while pressed
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // screen pixels x0, y0, x1, y1 it may draw in
};

class UiSystem : public EngineSystem {
 public:
  UiSystem();
  ~UiSystem() override;
  static UiSystem& Get();
  static bool Exists();

  // The screen in pixels; the app keeps it in step with the window (Input's size by default).
  void SetScreenSize(int width, int height);
  glm::vec2 screenSize() const;
  // Screen pixels per canvas unit.
  float canvasScale() const;

  void BeginFrame() override;
  ProfileRow profileRow() const override { return ProfileRow::CpuInterface; }

  // Lays out the active scene's canvases now; in draw order.
  const std::vector<Placement>& Layout();
  const std::vector<Placement>& lastLayout() const { return placements_; }

  // The centre, as fractions of the screen from the bottom left, of the `index`-th (from 0, in tree
  // order) active widget whose Button's onClick is `handler`; nothing when there is none.
  std::optional<glm::vec2> LocateHandler(std::string_view handler, int index);

  // Where the widget of `object` was drawn in the last layout: the centre of its rectangle in
  // screen pixels, and a screen point in the widget's own units (origin at its pivot, y up, as its
  // children are placed); nothing when it was not laid out (inactive, or no layout yet).
  std::optional<glm::vec2> ScreenCentreOf(const GameObject& object) const;
  std::optional<glm::vec2> ScreenToWidget(const GameObject& object, glm::vec2 screen) const;

  // The game's part of every click sound (ClickSound): run once per click.
  void SetClickHook(std::function<void()> hook) { clickHook_ = std::move(hook); }
  void RunClickHook() {
    if (clickHook_) clickHook_();
  }

  FontAtlas& fonts();
  SpriteSheet& sprites();
  // Builds the frame's draw list from a fresh layout: all widgets in a few batched commands.
  const UiDrawList& BuildDrawList();

  // A few lines of small text in a dark box at the top left, over everything (the frame profile's
  // live figures), in columns of lines ("\n" between them): the first left-aligned, each further
  // one right-aligned in a narrow column of its own. No columns: no overlay. It takes no presses.
  void SetOverlay(std::vector<std::string> columns);

  // Everything the system's own code keeps across frames lives in State (ui_system.cpp).
  struct State;

 private:
  void Dispatch();
  void AddOverlay(std::vector<Placement>& placements);
  void Press(glm::vec2 at);
  void Release(glm::vec2 at);
  // The object of the topmost placed widget that takes presses at `pixels`, inside its clip.
  GameObject* HitTest(glm::vec2 pixels) const;
  const Placement* PlacementOf(const GameObject& object) const;

  std::unique_ptr<State> state_;
  std::unique_ptr<UiPainter> painter_;  // made on first use (draw_list.cpp)
  // The overlay's widgets, on an object of no scene, and the layout with it laid over; made the
  // first time an overlay is shown.
  std::unique_ptr<GameObject> overlay_;
  std::vector<Placement> withOverlay_;
  std::vector<Placement> placements_;
  std::function<void()> clickHook_;
  glm::ivec2 screen_{0, 0};
  bool screenSet_ = false;
};

}  // namespace engine
