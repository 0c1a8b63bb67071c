// Procedural meshes: a mesh file names a shape and its measures, and the geometry is made here.
//   {"shape": "roundedBox", "size": [2, 1, 0.3], "pivot": "bottom", "color": "#ff6f1a"}
// Shapes of the engine: box, roundedBox, sphere, prism, disc and cube; a game adds its own with
// RegisterMeshShape. "pivot": "bottom" puts the origin at the middle of the underside (walls,
// crates, discs), else at the centre. Any shape may have "emissive" (how much its colour glows)
// and "gloss" (0 as most things, up to 1 for a tight bright highlight and a shining rim). A
// roundedBox may carry "marks" in "markColor": a set of marks on its faces that the game
// registered under that name (RegisterBoxMarks).
#pragma once

#include "engine/data/codecs.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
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

// The longest side or radius a mesh may have, in metres.
constexpr float kMaxMeshLength = 1000.0f;

// Reads a mesh file's fields, failing with a DataError that names the file and the field.
struct MeshReader {
  const nlohmann::json& j;
  const std::string& file;

  ReadContext Ctx(const char* field) const;
  float Float(const char* key, float def) const;
  glm::vec3 Vec3(const char* key, glm::vec3 def) const;
  // A length in metres: above 0 and at most kMaxMeshLength (0 would make a mesh of nothing, a huge
  // one a mesh of infinities).
  float Length(const char* key, float def) const;
  glm::vec3 Size(const char* key, glm::vec3 def) const;
  // A share from 0 to 1 (gloss, glow).
  float Fraction(const char* key, float def) const;
  glm::vec4 Colour(const char* key, glm::vec4 def) const;
  // The file's "color" (white when it has none).
  glm::vec4 BaseColour() const { return Colour("color", {1, 1, 1, 1}); }
  [[noreturn]] void Fail(const char* field, const std::string& problem) const;
  static std::string Shown(float v);
  static std::string OutOfRange(float v, const std::string& range);
};

// Makes a shape's geometry into `mesh` (whose glow, gloss and shadow flag are already read).
using MeshShape = std::function<void(const MeshReader& in, MeshData& mesh)>;
// Makes `name` a shape of mesh files; a later registration of the same name replaces it.
void RegisterMeshShape(const std::string& name, MeshShape build);

// Marks on a box of `size` whose centre is at `offset`, in `color`.
using BoxMarks = std::function<void(MeshData& mesh, glm::vec3 size, glm::vec3 offset, glm::vec4 color)>;
// Makes `name` a value of a roundedBox's "marks"; a later registration of the same name replaces it.
void RegisterBoxMarks(const std::string& name, BoxMarks build);

// Throws DataError naming `shownName` and the field when the description is wrong.
MeshData BuildMesh(const nlohmann::json& description, const std::string& shownName);

// Geometry that shapes are made of, appended to a mesh.
void Quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);
void Box(MeshData& m, glm::vec3 lo, glm::vec3 hi, glm::vec4 color);
// A cube of subdivided faces pushed out to a box with rounded edges of radius r.
void RoundedBox(MeshData& m, glm::vec3 size, float r, glm::vec3 offset, glm::vec4 color);
void Sphere(MeshData& m, float radius, glm::vec3 center, glm::vec4 color, int rings = 16, int segments = 24);
// A surface of revolution about +y through (radius, height) points, bottom to top, with a flat
// bottom cap; `colorAt` gives the colour at a height.
void Lathe(MeshData& m, const std::vector<glm::vec2>& profile, int segments,
           const std::function<glm::vec4(float)>& colorAt);
void Cylinder(MeshData& m, float radius, float y0, float y1, glm::vec4 color, int segments = 32);
// A flat shape on a face of a box: `points` in the face's own axes (u to the right, v up, as the
// face is seen from outside), lifted a hair off it so that it draws over the face.
void FacePolygon(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 normal,
                 std::initializer_list<glm::vec2> points, glm::vec4 color);
// Appends `part`'s geometry to `m`.
void Append(MeshData& m, const MeshData& part);

// A material file: {"color": "#155c33", "emissive": 0.2, "pattern": "boards", ...}, every field
// optional. "pattern" names a look drawn over the colour; the one there is, "boards", lays planks
// along z across the surface's x, with a raised rail and a rounded trough at its sides:
//   "plank"  a plank's width (m)                 "guide"   the distance between guide lines (m)
//   "border" [rail from, trough from, trough to]: distances from x = 0 where the planks end in a
//            rail, the rail gives way to the trough and the trough ends (m, rising)
struct BoardPattern {
  float plank = 0.25f;
  float guide = 1.5f;
  glm::vec3 border{5.36f, 5.56f, 6.0f};
};

struct MaterialData {
  glm::vec4 color{1.0f};
  float emissive = 0.0f;  // 0 to 1
  bool boards = false;
  BoardPattern board;
};

// Throws DataError naming `shownName` and the field for an unknown field, a pattern that is not
// one of the patterns or a value out of its range.
MaterialData ReadMaterial(const nlohmann::json& description, const std::string& shownName);

}  // namespace engine
