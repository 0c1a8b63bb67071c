// The draw list of a frame's interface: every widget as quads in one vertex and one index buffer,
// split into commands only where the kind of drawing changes (a 3D mesh inside a widget). The
// shapes are drawn from their distance fields and the text from one glyph atlas, so a whole
// screen is one or two draw calls. Built on the CPU (headless runs build it too); the renderer
// uploads and draws it.
#pragma once

#include "engine/ui/ui_system.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontAtlas;
class SpriteSheet;

struct UiVertex {
  glm::vec2 pos;     // screen pixels, origin bottom left
  glm::vec2 uv;      // atlas texture coordinates (glyphs) or shape-local coordinates
  glm::vec4 color;   // straight alpha
  glm::vec4 shape;   // what the fragment stage draws here (see draw_list.cpp)
  glm::vec4 extra;
  glm::vec4 clip;    // screen pixels x0, y0, x1, y1
};

// A mesh inside a widget, drawn lit in screen space.
struct UiMeshDraw {
  std::string mesh;      // resource path
  glm::mat4 model{1.0f}; // to screen pixels (x, y) and a depth in z
  glm::vec4 tint{1.0f};
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
};

struct UiCommand {
  enum class Kind { Quads, Meshes } kind = Kind::Quads;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  std::vector<UiMeshDraw> meshes;  // Kind::Meshes
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiCommand> commands;
  // Cleared without freeing, so that a frame allocates nothing after the first few.
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

// Turns a layout into a draw list; owns the glyph atlas and the named sprites.
class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  FontAtlas& fonts() { return *fonts_; }
  SpriteSheet& sprites() { return *sprites_; }
  const UiDrawList& Build(const std::vector<Placement>& layout, float canvasScale);
  const UiDrawList& drawList() const { return list_; }

 private:
  std::unique_ptr<FontAtlas> fonts_;
  std::unique_ptr<SpriteSheet> sprites_;
  UiDrawList list_;
};

}  // namespace engine
