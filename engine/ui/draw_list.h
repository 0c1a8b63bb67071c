// The draw list of a frame's interface: every widget as quads in one vertex and one index buffer,
// split into commands only where the kind of drawing changes (a 3D mesh inside a widget). Shapes
// are drawn from their signed distances and text and icons from the one glyph atlas, so a whole
// screen is one or two draw calls. Built on the CPU (headless runs can build it too); the
// renderer uploads and draws it, in order.
//
// A quad's fragments are drawn as its kind says:
// - Shape: a rounded box (a rectangle, a pill and a circle are rounded boxes too) centred on the
//   origin of `uv`, the position in the shape's own units; antialiased over about one screen
//   pixel, or blurred over `softness` units for a shadow. Inside `border` units of its edge it
//   takes color2. `color` varies over the quad for a gradient.
// - Glyph: the atlas's distance field at `uv`, the glyph grown by `grow` raster pixels;
//   `outline` raster pixels around it take color2, and `softness` raster pixels blur its edge for
//   a shadow.
// Colours are straight alpha, the widget's tint already applied. Every vertex carries the clip
// rectangle its fragments must stay inside, so clipping never splits a command.
#pragma once

#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_system.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SpriteSheet;
class Sprite;
class Label;
class Slider;
class UiMesh;

enum class UiQuadKind { Shape = 0, Glyph = 1 };

struct UiVertex {
  glm::vec2 pos;     // screen pixels, origin bottom left
  glm::vec2 uv;      // Shape: position from the shape's centre, own units; Glyph: atlas coordinates
  glm::vec4 color;   // straight alpha
  glm::vec4 color2;  // Shape: the border's colour; Glyph: the outline's
  glm::vec4 shape;   // Shape: half width, half height, corner radius, border width (own units)
                     // Glyph: the field's range (raster pixels from value 0 to 1), outline, grow (raster pixels)
  glm::vec4 params;  // x: UiQuadKind; y: softness (0: antialiased edge)
  glm::vec4 clip;    // screen pixels x0, y0, x1, y1

  UiQuadKind kind() const { return static_cast<UiQuadKind>(static_cast<int>(params.x)); }
};

// Screen pixels by which a shape's quad reaches beyond the shape, for its antialiased edge.
inline constexpr float kUiEdgeMargin = 1.0f;

// A mesh inside a widget, drawn lit in screen space.
struct UiMeshDraw {
  std::string mesh;  // resource path, as a MeshFilter names it
  // From the mesh, moved and scaled so that its bounding sphere is the unit sphere at the origin,
  // to the screen: x and y in screen pixels, z in pixels too, into the screen (as the game's
  // camera looks along +z). The renderer makes the unit sphere of the mesh.
  glm::mat4 model{1.0f};
  glm::vec4 tint{1.0f};
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
};

struct UiCommand {
  enum class Kind { Quads, Meshes } kind = Kind::Quads;
  uint32_t firstIndex = 0;  // Quads: the command's indices
  uint32_t indexCount = 0;
  uint32_t firstMesh = 0;  // Meshes: the command's entries of UiDrawList::meshes, in draw order
  uint32_t meshCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiMeshDraw> meshes;
  std::vector<UiCommand> commands;
  // Cleared without freeing, so that a frame allocates nothing after the first few.
  void Clear() {
    vertices.clear();
    indices.clear();
    meshes.clear();
    commands.clear();
  }
};

// Turns a layout into a draw list; owns the glyph atlas and the named sprites. Main thread only.
class UiPainter {
 public:
  // `atlasSize`: the glyph atlas's side in texels.
  explicit UiPainter(int atlasSize = FontAtlas::kDefaultSize);
  ~UiPainter();
  FontAtlas& fonts() { return *fonts_; }
  SpriteSheet& sprites() { return *sprites_; }

  // Draws every placement of `layout`, in order. `canvasScale` (screen pixels per canvas unit)
  // sets the raster size of text and icons; quads wholly outside their clip, or outside a screen
  // of `screenSize` pixels when it is given, are left out. When the atlas has to start afresh
  // while a frame is built, the frame is built once more, so no quad points at a lost glyph.
  const UiDrawList& Build(const std::vector<Placement>& layout, float canvasScale,
                          glm::vec2 screenSize = glm::vec2(0.0f));
  const UiDrawList& drawList() const { return list_; }

 private:
  struct Quad;
  struct TextStyle;

  void BuildOnce(const std::vector<Placement>& layout);
  void Paint(const Placement& p);
  void PaintSprite(const Placement& p, const Sprite& sprite);
  void PaintLabel(const Placement& p, const Label& label);
  void PaintLine(const Placement& p, std::string_view line, glm::vec2 pen, const TextStyle& style);
  void PaintSlider(const Placement& p, const Slider& slider);
  void PaintMesh(const Placement& p, const UiMesh& mesh);
  void PaintIcon(const Placement& p, const Sprite& owner, const Sprite& look, glm::vec2 centre, float size,
                 const glm::vec4& tint);
  void PaintShape(const Placement& p, glm::vec2 lo, glm::vec2 hi, float radius, const glm::vec4& top,
                  const glm::vec4& bottom, float border, const glm::vec4& borderColor, float softness);
  void Push(const Placement& p, const Quad& q);
  bool Visible(const Placement& p, glm::vec2 lo, glm::vec2 hi) const;

  std::unique_ptr<FontAtlas> fonts_;
  std::unique_ptr<SpriteSheet> sprites_;
  UiDrawList list_;
  float canvasScale_ = 1.0f;
  glm::vec2 screen_{0.0f};
  std::set<std::string, std::less<>> reportedIcons_;
};

}  // namespace engine
