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

  ~MeshRenderer() override;
  // The renderer lists it while it is active and enabled.
  void OnEnable() override;
  void OnDisable() override;
  int drawSlot = -1;  // where the renderer lists it; -1: not listed
};

void RegisterMeshTypes();

}  // namespace engine
