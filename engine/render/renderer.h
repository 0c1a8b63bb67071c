// Renderer: draws the active scene with OpenGL ES 3 after each frame's updates.
//
// One directional light (the active DirectionalLight: the visual style's rig) with soft shadows
// from a shadow map, hemisphere ambient light, a sky gradient and a touch of fog; 4x
// multisampling. Every mesh is drawn in one instanced call per pass (all pins together), so a
// frame costs a couple of draw calls per kind of mesh. Bodies are drawn at their interpolated
// pose between physics steps. Particle bursts are drawn as small lit cubes. Over the finished
// frame, with or without a camera, the interface: the UiSystem's draw list (ui_pass.h), its draw
// calls counted with the scene's.
//
// The GL context must be current on the calling thread; everything happens on the main thread.
#pragma once

#include "engine/core/engine.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Renderer : public EngineSystem {
 public:
  Renderer();
  ~Renderer() override;
  static Renderer& Get();
  static bool Exists();

  // Prepares the GL objects for a drawable of this size. False with a message on failure.
  bool Init(int width, int height, std::string* error);
  void Resize(int width, int height);

  void Render() override;

  // Builds the mesh file's geometry and uploads it now, so that the first frame that draws it does
  // not stop to. False (logged once) for a mesh that cannot be made.
  bool PrepareMesh(const std::string& path);

  // Writes the last drawn frame as a PNG. False with a message on failure.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error);

  int drawCallsLastFrame() const;
  int width() const;
  int height() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
