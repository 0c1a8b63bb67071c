// UiPass: draws a frame's interface, the UiSystem's draw list, over the finished frame.
//
// The list's quads go up in one vertex and one index buffer and are drawn one call per Quads
// command, blended premultiplied. The glyph atlas is uploaded only when it changed: the rows that
// changed, or all it holds after it started afresh. The texture is only as tall as the rows the
// atlas has filled (in steps of kAtlasRowStep), made taller as it fills. The meshes of a Meshes command are drawn
// by the renderer (its mesh cache and lit shader) into the multisampled frame, cleared around
// them, resolved into a layer and laid over the frame as one more quad: meshes in the interface
// get the scene's antialiasing and keep their place in the draw order.
//
// The GL context must be current; main thread only.
#pragma once

#include "engine/ui/draw_list.h"

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include <functional>
#include <vector>

namespace engine {

class FontAtlas;

class UiPass {
 public:
  struct Target {
    GLuint framebuffer = 0;   // single sampled: what the interface is drawn over
    GLuint multisampled = 0;  // same size, with depth; its contents may be overwritten
    glm::ivec2 size{0};       // pixels
    // Pixels x, y, width, height outside which nothing is drawn; width 0: the whole target.
    glm::ivec4 limit{0};
  };
  // Where a Meshes command is drawn: the multisampled framebuffer is bound, cleared inside `box`
  // (pixels x, y, width, height) with the scissor test on it, depth testing on, blending off.
  struct MeshPass {
    glm::vec2 uiScreen{0.0f};     // the screen the draw list was built for
    glm::vec2 pixelsPerUi{1.0f};  // framebuffer pixels per draw-list pixel
    glm::ivec4 box{0};
  };
  // Draws the meshes of `command` (lit, writing premultiplied colour) and returns its draw calls.
  using MeshDrawer = std::function<int(const UiDrawList& list, const UiCommand& command, const MeshPass& pass)>;

  UiPass();
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  // Makes the program, buffers and textures. Throws std::runtime_error when a shader fails.
  void Init();

  // Draws `list`, built for a screen of `uiScreen` pixels (zero: the target's size), over
  // `target`. Returns the draw calls made, the meshes' included.
  int Draw(const UiDrawList& list, FontAtlas& atlas, glm::vec2 uiScreen, const Target& target,
           const MeshDrawer& meshes);

 private:
  void UploadAtlas(FontAtlas& atlas);
  void Upload(const UiDrawList& list);
  void BindQuadState(const Target& target, glm::vec2 uiScreen);
  void MakeLayer(glm::ivec2 size);
  void AddLayerQuads(const UiDrawList& list, glm::vec2 uiScreen, glm::vec2 pixelsPerUi, glm::ivec2 size);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLint uScreen_ = -1, uAtlas_ = -1, uLayer_ = -1, uAtlasSize_ = -1, uAtlasStretch_ = -1, uPixelToUi_ = -1;
  size_t vboCapacity_ = 0, iboCapacity_ = 0;  // in vertices and indices

  GLuint atlasTexture_ = 0;
  static constexpr int kAtlasRowStep = 256;
  int atlasTextureSize_ = 0;  // the atlas's side; 0: nothing of the atlas uploaded yet
  int atlasTextureRows_ = 0;  // the texture's height: the atlas's top rows
  uint64_t atlasGeneration_ = 0;

  GLuint layerFbo_ = 0, layerTexture_ = 0;
  glm::ivec2 layerSize_{0};

  // The quads that lay each Meshes command's layer over the frame, after the list's own quads:
  // per Meshes command, its box in pixels (empty when nothing of it shows) and its first index.
  struct Layer {
    glm::ivec4 box{0};
    size_t firstIndex = 0;
  };
  std::vector<UiVertex> layerVertices_;
  std::vector<uint32_t> layerIndices_;
  std::vector<Layer> layers_;
};

}  // namespace engine
