// Procedural meshes: a mesh file names a shape and its measures, and the geometry is made here.
//   {"shape": "pin", "height": 1, "radius": 0.16, "color": "#ffffff", "stripe": "#e8323c"}
// Shapes: box, roundedBox, sphere, pin, prism, disc, speedPad, bomb, cube, and ball (a sphere with a
// pattern, ball_mesh.h). "pivot": "bottom" puts the origin at the middle of the underside (walls,
// crates, discs), else at the centre. Any shape may have "emissive" (how much its colour glows)
// and "gloss" (0 as most things, up to 1 for a tight bright highlight and a shining rim). A
// roundedBox may carry "marks" in "markColor" that tell a wall's behaviour: "slide" (arrows both
// ways along it), "rise" (arrows up), "turn" (a hub on top, a turning sign) or "band" (a bumper's
// stripe).
#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  float emissive = 0.0f;
  float gloss = 0.0f;
  bool castShadows = true;
};

// Throws DataError naming `shownName` and the field when the description is wrong.
MeshData BuildMesh(const nlohmann::json& description, const std::string& shownName);

// A material file: {"color": "#155c33", "emissive": 0.2, "pattern": "lanes"}, every field optional.
// "pattern" names a look drawn over the colour; the one there is, "lanes", stripes a lane.
struct MaterialData {
  glm::vec4 color{1.0f};
  float emissive = 0.0f;  // 0 to 1
  bool lanes = false;
};

// Throws DataError naming `shownName` and the field for an unknown field, a pattern that is not
// one of the patterns or a value out of its range.
MaterialData ReadMaterial(const nlohmann::json& description, const std::string& shownName);

}  // namespace engine
