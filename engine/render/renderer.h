// Renderer: draws the active scene with OpenGL ES 3 after each frame's updates.
//
// One directional light (the active DirectionalLight: the visual style's rig) with soft shadows
// from a shadow map, hemisphere ambient light, a sky gradient and a touch of fog; multisampling
// and the shadow map's size and softness as the quality tier has them. Every mesh is drawn in one
// instanced call per pass (all objects that show it together), so a frame costs a couple of draw
// calls per kind of mesh. Bodies are drawn at their interpolated
// pose between physics steps. Particle bursts are drawn as small lit cubes. Over the finished
// frame, with or without a camera, the interface: the UiSystem's draw list (ui_pass.h), its draw
// calls counted with the scene's.
//
// A frame that would show exactly what the window already shows (nothing moved, no tween, the
// same interface) is not drawn: idle screens cost no GPU work and need no present.
//
// What a frame draws is kept in lists as the components that show things (cameras, lights, mesh
// renderers, particle bursts) become active and stop being so, not looked for each frame: once the
// lists and the buffers have grown to a scene's size, a frame allocates nothing.
//
// The GL context must be current on the calling thread; everything happens on the main thread.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/quality.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Camera;
class DirectionalLight;
class MeshRenderer;
class ParticleBurst;

class Renderer : public EngineSystem {
 public:
  Renderer();
  ~Renderer() override;
  static Renderer& Get();
  static bool Exists();

  // Prepares the GL objects for a drawable of this size, at `quality` (nothing: the tier for this
  // GL renderer). False with a message on failure.
  bool Init(int width, int height, std::optional<Quality> quality, std::string* error);
  void Resize(int width, int height);
  // Remakes the shadow map, the frame's buffers and the lit program for another tier.
  void SetQuality(Quality quality);
  Quality quality() const;
  // The current context's GL_RENDERER.
  static std::string GlRenderer();

  // The next frame is drawn even if it shows what the last did (the window's picture was lost).
  void Invalidate();
  // Whether the last Render drew (and so whether there is a new picture to present).
  bool drewLastFrame() const;
  uint64_t framesDrawn() const;

  void Render() override;
  ProfileRow profileRow() const override { return ProfileRow::CpuRenderer; }

  // Builds the mesh file's geometry and uploads it now, so that the first frame that draws it does
  // not stop to. A mesh (or a material) that cannot be used throws DataError naming the file and
  // its field, here or at the first frame that draws it: it stops the game as a broken level does.
  void PrepareMesh(const std::string& path);

  // Writes the last drawn frame as a PNG. False with a message on failure.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error);

  // The components that show things tell the renderer as they become active-and-enabled and stop
  // being so (and when they are freed); those of the active scene are drawn.
  void Track(Camera* c);
  void Track(DirectionalLight* c);
  void Track(MeshRenderer* c);
  void Track(ParticleBurst* c);
  void Untrack(Camera* c);
  void Untrack(DirectionalLight* c);
  void Untrack(MeshRenderer* c);
  void Untrack(ParticleBurst* c);

  int drawCallsLastFrame() const;
  int width() const;
  int height() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
