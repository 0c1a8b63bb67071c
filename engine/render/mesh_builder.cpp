/*
 * Turns mesh and material JSON into vertices, indices and material settings. BuildMesh picks a
 * shape by name, and the shape functions append to the MeshData they are given, so several can
 * build one mesh. Names it does not handle itself are looked up among those added by
 * RegisterMeshShape, and box marks among those of RegisterBoxMarks, so both must be registered
 * before a file that uses them is built. MeshReader fetches the values and checks their ranges,
 * reporting problems with the file and field they came from.
 */
#include "engine/render/mesh_builder.h"

#include "engine/data/data_error.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace engine {
namespace {

using nlohmann::json;

// The map is made on the first call, so registering works even from another file's static
// initialisers, whatever order those run in.
std::map<std::string, MeshShape, std::less<>>& Shapes() {
  static std::map<std::string, MeshShape, std::less<>> shapes;
  return shapes;
}

std::map<std::string, BoxMarks, std::less<>>& Marks() {
  static std::map<std::string, BoxMarks, std::less<>> marks;
  return marks;
}

// Joins the keys for an error message; the registries are ordered maps, so the names come out
// sorted, as in "a, b".
std::string Names(const auto& registry) {
  std::string names;
  for (const auto& [name, build] : registry) names += (names.empty() ? "" : ", ") + name;
  return names;
}

}  // namespace

ReadContext MeshReader::Ctx(const char* field) const {
  ReadContext c;
  c.file = file;
  c.field = field;
  return c;
}

// An absent key leaves the default in place; a present one is read over it by the codec.
float MeshReader::Float(const char* key, float def) const {
  float v = def;
  if (auto it = j.find(key); it != j.end()) Codec<float>::Read(*it, v, Ctx(key));
  return v;
}

glm::vec3 MeshReader::Vec3(const char* key, glm::vec3 def) const {
  glm::vec3 v = def;
  if (auto it = j.find(key); it != j.end()) Codec<glm::vec3>::Read(*it, v, Ctx(key));
  return v;
}

float MeshReader::Length(const char* key, float def) const {
  const float v = Float(key, def);
  // The default goes through the same test as a value from the file, so a caller's default must be
  // in range too. NaN fails it, as both comparisons are then false.
  if (!(v > 0.0f && v <= kMaxMeshLength)) Ctx(key).Fail(OutOfRange(v, "above 0 and at most " + Shown(kMaxMeshLength)));
  return v;
}

glm::vec3 MeshReader::Size(const char* key, glm::vec3 def) const {
  const glm::vec3 v = Vec3(key, def);
  for (int i = 0; i < 3; ++i) {
    if (!(v[i] > 0.0f && v[i] <= kMaxMeshLength)) {
      // Names the axis at fault: a size of [1, 0, 2] is reported at "[1]".
      Ctx(key).At("[" + std::to_string(i) + "]").Fail(OutOfRange(v[i], "above 0 and at most " + Shown(kMaxMeshLength)));
    }
  }
  return v;
}

float MeshReader::Fraction(const char* key, float def) const {
  const float v = Float(key, def);
  if (!(v >= 0.0f && v <= 1.0f)) Ctx(key).Fail(OutOfRange(v, "from 0 to 1"));
  return v;
}

glm::vec4 MeshReader::Colour(const char* key, glm::vec4 def) const {
  Color c{def.r, def.g, def.b, def.a};
  if (auto it = j.find(key); it != j.end()) Codec<Color>::Read(*it, c, Ctx(key));
  return {c.r, c.g, c.b, c.a};
}

void MeshReader::Fail(const char* field, const std::string& problem) const {
  throw DataError(file, "", field, problem);
}

// A stream drops trailing zeros, so 0.06 reads "0.06" where std::to_string would give "0.060000".
std::string MeshReader::Shown(float v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

std::string MeshReader::OutOfRange(float v, const std::string& range) {
  return "must be " + range + ", found " + Shown(v);
}

// Registering a name again replaces the earlier builder.
void RegisterMeshShape(const std::string& name, MeshShape build) { Shapes()[name] = std::move(build); }

void RegisterBoxMarks(const std::string& name, BoxMarks build) { Marks()[name] = std::move(build); }

// The normal points to the side from which a, b, c, d run counter-clockwise, so the order of the
// corners decides which way the quad faces. It comes from the first three, which must not lie on
// one line, and the fourth should lie in their plane. The four vertices are not shared with
// neighbours, which keeps edges sharp.
void Quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (const auto& p : {a, b, c, d}) m.vertices.push_back({p, n, color});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
// Needs lo below hi on every axis: swapping them on one axis mirrors the box and turns its faces
// inwards. Six quads give 24 vertices and 36 indices, as each corner needs a separate normal for
// each of its three faces.
void Box(MeshData& m, glm::vec3 lo, glm::vec3 hi, glm::vec4 color) {
  const glm::vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  Quad(m, p[0], p[3], p[2], p[1], color);  // -z
  Quad(m, p[4], p[5], p[6], p[7], color);  // +z
  Quad(m, p[0], p[4], p[7], p[3], color);  // -x
  Quad(m, p[1], p[2], p[6], p[5], color);  // +x
  Quad(m, p[3], p[7], p[6], p[2], color);  // +y
  Quad(m, p[0], p[1], p[5], p[4], color);  // -y
}

// Lays a 7 by 7 grid on each face of a cube, scales it to the box, then pulls each point to
// distance r from a smaller inner box. Points over the flat of a face stay where they are, while
// edges and corners become round. Neighbouring faces repeat their border points, which land on the
// same place with the same normal.
void RoundedBox(MeshData& m, glm::vec3 size, float r, glm::vec3 offset, glm::vec4 color) {
  const int n = 6;
  const glm::vec3 half = size * 0.5f;
  // Held at 0 when r exceeds half a side, as a negative extent would put the clamp's lower bound
  // above its upper one.
  const glm::vec3 inner = glm::max(half - glm::vec3(r), glm::vec3(0.0f));
  const glm::vec3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& face : axes) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= n; ++i) {
      for (int k = 0; k <= n; ++k) {
        const float u = 2.0f * static_cast<float>(i) / n - 1.0f, v = 2.0f * static_cast<float>(k) / n - 1.0f;
        const glm::vec3 onCube = face[0] + face[1] * u + face[2] * v;
        const glm::vec3 p = onCube * half;
        const glm::vec3 clamped = glm::clamp(p, -inner, inner);
        const glm::vec3 d = p - clamped;
        // For size 2 and r 0.25, inner is 0.75 on each axis. The corner (1,1,1) clamps to
        // (0.75,0.75,0.75), and going 0.25 along the diagonal lands near 0.894 on each axis. With
        // r 0 the clamp moves nothing and d is zero, so the face's own normal is used.
        const glm::vec3 dir = glm::length(d) > 1e-6f ? glm::normalize(d) : face[0];
        m.vertices.push_back({clamped + dir * r + offset, dir, color});
      }
    }
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < n; ++k) {
        const uint32_t a = base + static_cast<uint32_t>(i * (n + 1) + k);
        const uint32_t b = a + static_cast<uint32_t>(n + 1);
        // Winding so that the face normal points out of the box.
        const glm::vec3 e1 = m.vertices[b].position - m.vertices[a].position;
        const glm::vec3 e2 = m.vertices[a + 1].position - m.vertices[a].position;
        if (glm::dot(glm::cross(e1, e2), face[0]) > 0) {
          m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        } else {
          m.indices.insert(m.indices.end(), {a, b + 1, b, a, a + 1, b + 1});
        }
      }
    }
  }
}

// Rows run from the top pole to the bottom one, and both counts must be above 0 as they divide the
// angles. Each row holds segments + 1 vertices, the last repeating the first's place, so the index
// arithmetic needs no wrap at the seam. At the poles a whole row shares one point, and one
// triangle of each cell there has no area.
void Sphere(MeshData& m, float radius, glm::vec3 center, glm::vec4 color, int rings, int segments) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float phi = glm::pi<float>() * static_cast<float>(r) / rings;
    for (int s = 0; s <= segments; ++s) {
      const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
      const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      m.vertices.push_back({center + n * radius, n, color});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = base + static_cast<uint32_t>(r * (segments + 1) + s);
      const uint32_t b = a + static_cast<uint32_t>(segments + 1);
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
}

// Turns a profile of (radius, height) points around the y axis. The points must run from bottom to
// top on the outside, or the normals and triangles face inwards. Only the bottom gets a cap, so a
// profile that should be closed above has to end at radius 0. The profile must not be empty, as
// the cap reads its first point.
void Lathe(MeshData& m, const std::vector<glm::vec2>& profile, int segments,
           const std::function<glm::vec4(float)>& colorAt) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  const size_t rows = profile.size();
  for (size_t i = 0; i < rows; ++i) {
    const glm::vec2 prev = profile[i == 0 ? 0 : i - 1], next = profile[i + 1 < rows ? i + 1 : i];
    // The slope is taken across both neighbours, or one at the ends, which smooths the shading
    // between rows. The tiny rise keeps the vector from being zero when those points coincide. A
    // vertical wall has tangent (0,1) and so normal (1,0), straight out.
    const glm::vec2 tangent = glm::normalize(next - prev + glm::vec2(0, 1e-6f));
    const glm::vec2 n2(tangent.y, -tangent.x);  // outwards: (dr, dy) rotated
    for (int s = 0; s <= segments; ++s) {
      const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
      const glm::vec3 dir(std::cos(theta), 0, std::sin(theta));
      const glm::vec3 p = dir * profile[i].x + glm::vec3(0, profile[i].y, 0);
      const glm::vec3 n = glm::normalize(dir * n2.x + glm::vec3(0, n2.y, 0));
      m.vertices.push_back({p, n, colorAt(profile[i].y)});
    }
  }
  for (size_t i = 0; i + 1 < rows; ++i) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = base + static_cast<uint32_t>(i * (segments + 1) + s);
      const uint32_t b = a + static_cast<uint32_t>(segments + 1);
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  // Bottom cap.
  const auto capBase = static_cast<uint32_t>(m.vertices.size());
  // The cap has its own vertices because its normal points straight down, while the wall's first
  // row, at the same place, faces outwards.
  m.vertices.push_back({{0, profile.front().y, 0}, {0, -1, 0}, colorAt(profile.front().y)});
  for (int s = 0; s <= segments; ++s) {
    const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
    m.vertices.push_back(
        {glm::vec3(std::cos(theta), 0, std::sin(theta)) * profile.front().x + glm::vec3(0, profile.front().y, 0),
         {0, -1, 0},
         colorAt(profile.front().y)});
  }
  for (int s = 0; s < segments; ++s) {
    m.indices.insert(m.indices.end(),
                     {capBase, capBase + 1 + static_cast<uint32_t>(s), capBase + 2 + static_cast<uint32_t>(s)});
  }
}

// Normals are averaged over neighbouring rows, so the extra rows 1e-4 from each end keep the
// wall's shading flat: at radius 1 the top rim's tangent is (-1, 0.0001), giving a normal almost
// straight up, and the turn from outwards to up happens within the last 1e-4. The final point at
// radius 0 closes the top.
void Cylinder(MeshData& m, float radius, float y0, float y1, glm::vec4 color, int segments) {
  Lathe(m, {{radius, y0}, {radius, y0 + 1e-4f}, {radius, y1 - 1e-4f}, {radius, y1}, {0.0f, y1}}, segments,
        [&](float) { return color; });
}

// Draws a flat polygon on a face, with points given along u and v from centre. It is cut into a
// fan from the first point, so the outline should be convex; five points give three triangles. At
// least three are needed, as the winding is judged from the first three.
void FacePolygon(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 normal,
                 std::initializer_list<glm::vec2> points, glm::vec4 color) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  // Lifted slightly along the normal, since a polygon at the very depth of the face under it would
  // flicker.
  for (glm::vec2 p : points) m.vertices.push_back({centre + normal * 0.004f + u * p.x + v * p.y, normal, color});
  const glm::vec3 a = m.vertices[base].position, b = m.vertices[base + 1].position, c = m.vertices[base + 2].position;
  // u and v may form a mirrored frame and the points may run either way round, so the winding is
  // measured and reversed if it faces against the normal.
  const bool outwards = glm::dot(glm::cross(b - a, c - a), normal) > 0;
  for (uint32_t i = 1; i + 1 < points.size(); ++i) {
    if (outwards) {
      m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
    } else {
      m.indices.insert(m.indices.end(), {base, base + i + 1, base + i});
    }
  }
}

// The part's indices count from its own first vertex, so each is shifted by the vertices already
// present: after 24 of them, index 0 becomes 24. Only geometry is taken; m keeps its own emissive,
// gloss and castShadows. The part must not be m itself, as a vector cannot insert its own range.
void Append(MeshData& m, const MeshData& part) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), part.vertices.begin(), part.vertices.end());
  for (uint32_t i : part.indices) m.indices.push_back(base + i);
}

MeshData BuildMesh(const json& d, const std::string& file) {
  if (!d.is_object()) throw DataError(file, "", "", "a mesh file holds one object");
  MeshReader in{d, file};
  auto shapeIt = d.find("shape");
  if (shapeIt == d.end() || !shapeIt->is_string()) throw DataError(file, "", "shape", "a mesh needs a \"shape\"");
  const std::string shape = shapeIt->get<std::string>();
  const glm::vec4 color = in.BaseColour();
  // Only the box, cube and roundedBox branches use this; any string but "bottom" means centred.
  const bool bottom = d.value("pivot", std::string("center")) == "bottom";
  MeshData m;
  m.emissive = in.Fraction("emissive", 0.0f);
  m.gloss = in.Fraction("gloss", 0.0f);
  m.castShadows = d.value("castShadows", true);

  if (shape == "box" || shape == "cube") {
    const glm::vec3 size = shape == "cube" ? glm::vec3(in.Length("size", 1.0f)) : in.Size("size", glm::vec3(1.0f));
    // A size of (2,4,2) gives lo (-1,0,-1) with the pivot at the bottom and (-1,-2,-1) when
    // centred.
    const glm::vec3 lo = bottom ? glm::vec3(-size.x / 2, 0, -size.z / 2) : -size / 2.0f;
    Box(m, lo, lo + size, color);
  } else if (shape == "roundedBox") {
    const glm::vec3 size = in.Size("size", glm::vec3(1.0f));
    // The bevel is capped at half the shortest side, beyond which opposite curves would overlap:
    // 0.06 on a side of 0.1 becomes 0.05.
    const float r = std::min(in.Length("bevel", 0.06f), 0.5f * std::min({size.x, size.y, size.z}));
    const glm::vec3 offset = bottom ? glm::vec3(0, size.y / 2, 0) : glm::vec3(0.0f);
    RoundedBox(m, size, r, offset, color);
    if (auto it = d.find("marks"); it != d.end()) {
      if (!it->is_string()) throw DataError(file, "", "marks", "marks are named by a string");
      const auto marks = Marks().find(it->get<std::string>());
      if (marks == Marks().end()) {
        throw DataError(file, "", "marks", "unknown marks '" + it->get<std::string>() + "' (" + Names(Marks()) + ")");
      }
      // Runs after the box is built and gets the same size and offset, so the marks can be placed
      // on its faces whichever pivot is used.
      marks->second(m, size, offset, in.Colour("markColor", {1, 1, 1, 1}));
    }
  } else if (shape == "sphere") {
    Sphere(m, in.Length("radius", 0.5f), glm::vec3(0.0f), color);
  } else if (shape == "prism") {
    const glm::vec3 s = in.Size("size", {2, 1, 1.5f});
    // The footprint lies on y = 0 with its tip towards +z: the default size puts the tip at z 0.75
    // and the back corners at x -1 and 1, z -0.75.
    const glm::vec3 tip(0, 0, s.z / 2), l(-s.x / 2, 0, -s.z / 2), r(s.x / 2, 0, -s.z / 2), up(0, s.y, 0);
    Quad(m, l, l + up, tip + up, tip, color);
    Quad(m, tip, tip + up, r + up, r, color);
    Quad(m, r, r + up, l + up, l, color);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto p : {l + up, r + up, tip + up}) m.vertices.push_back({p, {0, 1, 0}, color});
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
  } else if (shape == "disc") {
    Cylinder(m, in.Length("radius", 1.0f), 0.0f, in.Length("height", 0.1f), color, 48);
  } else if (const auto registered = Shapes().find(shape); registered != Shapes().end()) {
    // Reached after the built-in names, so a shape registered as "box" would never be built.
    registered->second(in, m);
  } else {
    throw DataError(file, "", "shape", "unknown shape '" + shape + "'");
  }
  return m;
}

namespace {

// The "boards" pattern's fields, each optional but "border".
BoardPattern ReadBoards(const json& d, const MeshReader& in) {
  BoardPattern b;
  b.plank = in.Length("plank", b.plank);
  b.guide = in.Length("guide", b.guide);
  if (!d.contains("border"))
    in.Fail("border", "the boards pattern needs a \"border\": [rail from, trough from, trough to]");
  b.border = in.Vec3("border", b.border);
  // The three distances must strictly rise: [0.5, 0.6, 0.8] passes, while [0.5, 0.5, 0.8] fails.
  if (!(b.border.x > 0.0f && b.border.x < b.border.y && b.border.y < b.border.z && b.border.z <= kMaxMeshLength)) {
    in.Fail("border", "must rise from above 0 to at most " + MeshReader::Shown(kMaxMeshLength));
  }
  return b;
}

}  // namespace

MaterialData ReadMaterial(const json& d, const std::string& file) {
  if (!d.is_object()) throw DataError(file, "", "", "a material file holds one object");
  MeshReader in{d, file};
  const auto pattern = d.find("pattern");
  // Settled before the other fields, because whether plank, guide and border are allowed depends
  // on it. The value is dumped as JSON in the message since it may not be a string.
  if (pattern != d.end() && (!pattern->is_string() || *pattern != "boards")) {
    throw DataError(file, "", "pattern", "unknown pattern " + pattern->dump() + " (the one pattern is \"boards\")");
  }
  const bool boards = pattern != d.end();
  for (auto it = d.begin(); it != d.end(); ++it) {
    const bool board = it.key() == "plank" || it.key() == "guide" || it.key() == "border";
    if (board && !boards)
      throw DataError(file, "", it.key(), "a field of the boards pattern, and the material has no \"pattern\"");
    // Unknown keys are errors, so a misspelt field is reported instead of quietly leaving its
    // default in force.
    if (!board && it.key() != "color" && it.key() != "emissive" && it.key() != "pattern") {
      throw DataError(file, "", it.key(), "not a field of a material (color, emissive, pattern and the pattern's)");
    }
  }
  MaterialData m;
  m.color = in.Colour("color", m.color);
  m.emissive = in.Fraction("emissive", 0.0f);
  m.boards = boards;
  if (boards) m.board = ReadBoards(d, in);
  return m;
}

}  // namespace engine
