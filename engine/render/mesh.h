// Mesh components: which mesh an object shows and with what material. The renderer draws them;
// meshes and materials are content files described by parameters (meshes/*.json, materials/*.json).
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

namespace engine {

class MeshFilter : public Component {
 public:
  AssetRef mesh;
};

class MeshRenderer : public Component {
 public:
  AssetRef material;
  bool castShadows = true;
};

void RegisterMeshTypes();

}  // namespace engine
