/*
 * Registers the mesh components' fields and keeps the renderer's list in step as a MeshRenderer is
 * enabled, disabled or destroyed, calling the renderer only while one exists.
 */
#include "engine/render/mesh.h"

#include "engine/data/registry.h"
#include "engine/render/renderer.h"

namespace engine {

MeshRenderer::~MeshRenderer() {
  // Covers destruction while still listed, which would leave the renderer a dangling pointer.
  if (drawSlot >= 0 && Renderer::Exists()) Renderer::Get().Untrack(this);
}

void MeshRenderer::OnEnable() {
  if (Renderer::Exists()) Renderer::Get().Track(this);
}

void MeshRenderer::OnDisable() {
  if (Renderer::Exists()) Renderer::Get().Untrack(this);
}

void RegisterMeshTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::mesh);
  r.Register<MeshRenderer>("MeshRenderer")
      .Field("material", &MeshRenderer::material)
      .Field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace engine
