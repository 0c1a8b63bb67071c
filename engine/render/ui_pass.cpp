/*
 * Turns a UI draw list into GL calls over a finished frame, walking its commands in order so that
 * later ones cover earlier ones. Draw first brings the atlas texture up to date, works out one
 * screen box and one closing quad per Meshes command, and uploads the list's geometry with those
 * extra quads behind it. Quads commands then draw straight from the shared buffers, while a Meshes
 * command is rendered into the multisampled buffer, resolved into a layer texture and laid over
 * the frame by its quad. BindQuadState sets up the state for quads and runs again after each mesh
 * pass, which leaves other state behind. Init must run before the first Draw; the layer is made
 * only when a Meshes command first shows.
 */
#include "engine/render/ui_pass.h"

#include "engine/render/gl_program.h"
#include "engine/render/ui_shaders.h"
#include "engine/ui/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {
namespace {

constexpr float kLayerKind = 2.0f;  // the fragment stage's kind for a finished layer of meshes

// The screen box (draw-list pixels: x0, y0, x1, y1) that the meshes of a command can cover.
glm::vec4 MeshesBox(const UiDrawList& list, const UiCommand& command) {
  // Starts inside out, so the first visible mesh sets all four sides. If no mesh is visible it is
  // returned that way, with its minimum above its maximum.
  glm::vec4 box(1e30f, 1e30f, -1e30f, -1e30f);
  for (uint32_t i = 0; i < command.meshCount; ++i) {
    const UiMeshDraw& d = list.meshes[command.firstMesh + i];
    const glm::vec2 centre(d.model[3]);
    // The length of the model matrix's first column serves as the radius, plus one pixel of
    // margin. A centre of (100, 50) and a column of length 20 give a box from (79, 29) to (121,
    // 71) before clipping. A mesh that reaches further than this from its origin would be cut off
    // at the box.
    const float r = glm::length(glm::vec3(d.model[0])) + 1.0f;
    const glm::vec4 b(std::max(centre.x - r, d.clip.x), std::max(centre.y - r, d.clip.y),
                      std::min(centre.x + r, d.clip.z), std::min(centre.y + r, d.clip.w));
    // A mesh clipped away entirely must not widen the box.
    if (b.x >= b.z || b.y >= b.w) continue;
    box = {std::min(box.x, b.x), std::min(box.y, b.y), std::max(box.z, b.z), std::max(box.w, b.w)};
  }
  return box;
}

}  // namespace

UiPass::UiPass() = default;

// A zero handle was never made: the layer's two objects stay zero until a Meshes command shows.
// The deletes need the context that made the objects to be current.
UiPass::~UiPass() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
  if (layerFbo_) glDeleteFramebuffers(1, &layerFbo_);
  if (layerTexture_) glDeleteTextures(1, &layerTexture_);
}

void UiPass::Init() {
  program_ = BuildProgram(ui_shaders::kVertex, ui_shaders::kFragment);
  uScreen_ = glGetUniformLocation(program_, "uScreen");
  uAtlas_ = glGetUniformLocation(program_, "uAtlas");
  uLayer_ = glGetUniformLocation(program_, "uLayer");
  uAtlasSize_ = glGetUniformLocation(program_, "uAtlasSize");
  uAtlasStretch_ = glGetUniformLocation(program_, "uAtlasStretch");
  uPixelToUi_ = glGetUniformLocation(program_, "uPixelToUi");

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glGenBuffers(1, &ibo_);
  // The vertex array object records this binding, so it must be made while vao_ is bound; drawing
  // then needs only vao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  struct Attribute {
    GLint count;
    size_t offset;
  };
  // The order is the contract with kVertex: entry i feeds the attribute at layout location i. A
  // new UiVertex field needs a matching entry here and a matching location there.
  const Attribute attributes[] = {{2, offsetof(UiVertex, pos)},   {2, offsetof(UiVertex, uv)},
                                  {4, offsetof(UiVertex, color)}, {4, offsetof(UiVertex, color2)},
                                  {4, offsetof(UiVertex, shape)}, {4, offsetof(UiVertex, params)},
                                  {4, offsetof(UiVertex, clip)}};
  for (GLuint i = 0; i < std::size(attributes); ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].count, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(attributes[i].offset));
  }
  glBindVertexArray(0);

  // Until the atlas has glyphs, a single clear texel.
  glGenTextures(1, &atlasTexture_);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  const unsigned char clear = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &clear);
  // The default minifying filter expects mipmaps, and without them the texture would be incomplete
  // and not sample properly. These settings belong to the texture object, so they survive when
  // UploadAtlas gives it new storage.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Copies glyph rows from the atlas's memory to its texture, and does nothing while the atlas has
// no pixels. Rows are whole atlas rows of one byte per texel, hence the unpack alignment of 1: the
// default of 4 would misread widths that are not a multiple of four.
void UiPass::UploadAtlas(FontAtlas& atlas) {
  const std::span<const uint8_t> pixels = atlas.pixels();
  if (pixels.empty()) return;
  const int size = atlas.size();
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  auto [first, end] = atlas.TakeDirtyRows();
  const int used = atlas.usedRows();
  // New storage is needed when the side changes, the atlas started afresh or the rows in use
  // outgrow the texture. With 300 rows used the height becomes 512, or the atlas's side if that is
  // smaller; growth to 400 rows then uploads only the changed rows, and row 513 brings a texture
  // of 768.
  if (atlasTextureSize_ != size || atlasGeneration_ != atlas.generation() || used > atlasTextureRows_) {
    // Fresh storage for the rows in use and some to fill; only the rows that hold glyphs are
    // uploaded, the rest is never sampled.
    atlasTextureRows_ =
        std::min(size, std::max(kAtlasRowStep, (used + kAtlasRowStep - 1) / kAtlasRowStep * kAtlasRowStep));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, atlasTextureRows_, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    atlasTextureSize_ = size;
    atlasGeneration_ = atlas.generation();
    // New storage holds nothing, so the changed rows alone would not do: every row in use goes up
    // again.
    first = 0;
    end = used;
  }
  // A copy that reaches past the texture's height is an error in GL and would upload nothing.
  end = std::min(end, atlasTextureRows_);
  if (end > first) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, size, end - first, GL_RED, GL_UNSIGNED_BYTE,
                    pixels.data() + static_cast<size_t>(first) * static_cast<size_t>(size));
  }
}

// Builds, for each Meshes command, the pixel box to render and a quad that covers exactly that
// box. It must run before Upload, which sizes and fills the buffers with these quads too.
void UiPass::AddLayerQuads(const UiDrawList& list, glm::vec2 uiScreen, glm::vec2 pixelsPerUi, glm::ivec2 size) {
  layerVertices_.clear();
  layerIndices_.clear();
  layers_.clear();
  for (const UiCommand& command : list.commands) {
    if (command.kind != UiCommand::Kind::Meshes) continue;
    glm::vec4 box = MeshesBox(list, command);
    box = {std::max(box.x, 0.0f), std::max(box.y, 0.0f), std::min(box.z, uiScreen.x), std::min(box.w, uiScreen.y)};
    // Rounds outwards to whole pixels, so that no partly covered pixel is lost. At two pixels per
    // UI pixel, an extent from 10.3 to 50.2 becomes pixels 20 to 101, and the quad runs from 10 to
    // 50.5 in UI units.
    const glm::ivec2 lo =
        glm::clamp(glm::ivec2(glm::floor(glm::vec2(box.x, box.y) * pixelsPerUi)), glm::ivec2(0), size);
    const glm::ivec2 hi = glm::clamp(glm::ivec2(glm::ceil(glm::vec2(box.z, box.w) * pixelsPerUi)), glm::ivec2(0), size);
    if (hi.x <= lo.x || hi.y <= lo.y) {
      // An empty entry keeps layers_ at one per Meshes command; Draw steps through both together
      // and would otherwise pair later commands with the wrong box.
      layers_.push_back({});
      continue;
    }
    // Positions count from the start of the shared buffers, after the list's own data. With 400
    // vertices and 600 indices in the list, the first layer quad uses vertices from 400 and
    // indices from 600, the second from 404 and 606.
    layers_.push_back({{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, list.indices.size() + layerIndices_.size()});
    const auto base = static_cast<uint32_t>(list.vertices.size() + layerVertices_.size());
    const glm::vec2 a = glm::vec2(lo) / pixelsPerUi, b = glm::vec2(hi) / pixelsPerUi;
    // A clip box wide enough that the shader's clip test discards nothing; the meshes' own clips
    // already went into the box.
    const glm::vec4 none{-1e9f, -1e9f, 1e9f, 1e9f};
    for (const glm::vec2 corner : {a, glm::vec2(b.x, a.y), b, glm::vec2(a.x, b.y)}) {
      layerVertices_.push_back(
          {corner, glm::vec2(0.0f), glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f), {kLayerKind, 0, 0, 0}, none});
    }
    for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) layerIndices_.push_back(base + i);
  }
}

// Puts the list's vertices and indices first and the layer quads directly behind, the layout
// AddLayerQuads computed its offsets for. vao_ is bound first because the index buffer binding
// belongs to the bound vertex array.
void UiPass::Upload(const UiDrawList& list) {
  const size_t vertices = list.vertices.size() + layerVertices_.size();
  const size_t indices = list.indices.size() + layerIndices_.size();
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Grows by half again to avoid new storage on each small increase: 2000 vertices reserve room
  // for 3000. New storage loses the old contents, which is harmless as everything is written again
  // below.
  if (vertices > vboCapacity_) {
    vboCapacity_ = std::max<size_t>(vertices * 3 / 2, 1024);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_ * sizeof(UiVertex)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                  list.vertices.data());
  if (!layerVertices_.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(list.vertices.size() * sizeof(UiVertex)),
                    static_cast<GLsizeiptr>(layerVertices_.size() * sizeof(UiVertex)), layerVertices_.data());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  if (indices > iboCapacity_) {
    iboCapacity_ = std::max<size_t>(indices * 3 / 2, 1536);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboCapacity_ * sizeof(uint32_t)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                  list.indices.data());
  if (!layerIndices_.empty()) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(list.indices.size() * sizeof(uint32_t)),
                    static_cast<GLsizeiptr>(layerIndices_.size() * sizeof(uint32_t)), layerIndices_.data());
  }
}

// Makes the layer as large as the target, so that a fragment's pixel position is also its texel
// position in the layer. It leaves layerFbo_ bound when it does any work, so callers must bind
// their own framebuffer afterwards.
void UiPass::MakeLayer(glm::ivec2 size) {
  if (layerFbo_ && layerSize_ == size) return;
  if (!layerFbo_) {
    glGenFramebuffers(1, &layerFbo_);
    glGenTextures(1, &layerTexture_);
  }
  layerSize_ = size;
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
}

// Sets all the state the quads rely on rather than assuming any of it, since the caller and the
// mesh drawer may have changed it.
void UiPass::BindQuadState(const Target& target, glm::vec2 uiScreen) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.size.x, target.size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (target.limit.z > 0) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(target.limit.x, target.limit.y, target.limit.z, target.limit.w);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The shader's colours are already multiplied by alpha, so the source factor is one; using
  // source alpha here would darken soft edges.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uScreen_, uiScreen.x, uiScreen.y);
  glUniform2f(uPixelToUi_, uiScreen.x / static_cast<float>(target.size.x),
              uiScreen.y / static_cast<float>(target.size.y));
  glUniform1f(uAtlasSize_, static_cast<float>(std::max(atlasTextureSize_, 1)));
  // Turns a v coordinate measured over the whole atlas into one over the shorter texture: a side
  // of 2048 with 512 rows uploaded gives 4, so v 0.125 samples at 0.5.
  glUniform1f(uAtlasStretch_, atlasTextureRows_ > 0
                                  ? static_cast<float>(atlasTextureSize_) / static_cast<float>(atlasTextureRows_)
                                  : 1.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  glUniform1i(uAtlas_, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glUniform1i(uLayer_, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
}

int UiPass::Draw(const UiDrawList& list, FontAtlas& atlas, glm::vec2 uiScreen, const Target& target,
                 const MeshDrawer& meshes) {
  // Returns before the atlas is touched, so its changed rows are not taken on a frame that draws
  // no interface.
  if (list.commands.empty() || target.size.x <= 0 || target.size.y <= 0) return 0;
  if (uiScreen.x <= 0.0f || uiScreen.y <= 0.0f) uiScreen = glm::vec2(target.size);
  const glm::vec2 pixelsPerUi = glm::vec2(target.size) / uiScreen;
  UploadAtlas(atlas);
  AddLayerQuads(list, uiScreen, pixelsPerUi, target.size);
  Upload(list);
  BindQuadState(target, uiScreen);

  int calls = 0;
  size_t layer = 0;
  for (const UiCommand& command : list.commands) {
    if (command.kind == UiCommand::Kind::Quads) {
      if (command.indexCount == 0) continue;
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<size_t>(command.firstIndex) * sizeof(uint32_t)));
      ++calls;
      continue;
    }
    const glm::ivec4 box = layers_[layer].box;
    const size_t layerFirstIndex = layers_[layer].firstIndex;
    ++layer;
    if (box.z <= 0 || box.w <= 0) continue;
    // Comes before the framebuffer bind below, which it would otherwise undo.
    MakeLayer(target.size);
    glBindFramebuffer(GL_FRAMEBUFFER, target.multisampled);
    glViewport(0, 0, target.size.x, target.size.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x, box.y, box.z, box.w);
    glDisable(GL_BLEND);
    // Clearing depth obeys the depth mask, which BindQuadState turned off; without this the clear
    // would leave old depth in place and hide meshes.
    glDepthMask(GL_TRUE);
    // Transparent black, so pixels that no mesh covers leave the frame unchanged when the layer is
    // blended over it.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    calls += meshes(list, command, {uiScreen, pixelsPerUi, box});
    // A blit obeys the scissor of the framebuffer it writes to, so the whole box is set again in
    // case the mesh drawer narrowed it.
    glScissor(box.x, box.y, box.z, box.w);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.multisampled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    // Resolves the samples. OpenGL ES 3 demands the same rectangle on both sides for a
    // multisampled source, which is why the layer keeps the target's pixel positions.
    glBlitFramebuffer(box.x, box.y, box.x + box.z, box.y + box.w, box.x, box.y, box.x + box.z, box.y + box.w,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindQuadState(target, uiScreen);
    // Lays this layer down before the next Meshes command reuses the same texture, which also
    // keeps the draw order.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(layerFirstIndex * sizeof(uint32_t)));
    ++calls;
  }
  // Leaves depth writes on and blending and the scissor off, so that later clears and draws are
  // not restricted by what the interface used.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return calls;
}

}  // namespace engine
