/*
 * Registers the two mesh components with the type registry, each data field under the name given
 * as a string.
 */
#include "engine/render/mesh.h"

#include "engine/data/registry.h"

namespace engine {

void RegisterMeshTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::mesh);
  r.Register<MeshRenderer>("MeshRenderer").Field("material", &MeshRenderer::material).Field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace engine
