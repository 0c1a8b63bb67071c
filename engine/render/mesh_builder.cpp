#include "engine/render/mesh_builder.h"

#include "engine/render/ball_mesh.h"

#include "engine/data/codecs.h"
#include "engine/data/data_error.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>

namespace engine {
namespace {

using nlohmann::json;

// The longest side or radius a mesh may have, in metres: the lane is about 40 long, the floor round
// it 240 across.
constexpr float kMaxMeshLength = 1000.0f;

struct Reader {
  const json& j;
  const std::string& file;
  ReadContext Ctx(const char* field) const {
    ReadContext c;
    c.file = file;
    c.field = field;
    return c;
  }
  float Float(const char* key, float def) const {
    float v = def;
    if (auto it = j.find(key); it != j.end()) Codec<float>::Read(*it, v, Ctx(key));
    return v;
  }
  glm::vec3 Vec3(const char* key, glm::vec3 def) const {
    glm::vec3 v = def;
    if (auto it = j.find(key); it != j.end()) Codec<glm::vec3>::Read(*it, v, Ctx(key));
    return v;
  }
  // A length in metres: above 0 and at most kMaxMeshLength (0 would make a mesh of nothing, a huge
  // one a mesh of infinities).
  float Length(const char* key, float def) const {
    const float v = Float(key, def);
    if (!(v > 0.0f && v <= kMaxMeshLength)) Ctx(key).Fail(OutOfRange(v, "above 0 and at most " + Shown(kMaxMeshLength)));
    return v;
  }
  glm::vec3 Size(const char* key, glm::vec3 def) const {
    const glm::vec3 v = Vec3(key, def);
    for (int i = 0; i < 3; ++i) {
      if (!(v[i] > 0.0f && v[i] <= kMaxMeshLength)) {
        Ctx(key).At("[" + std::to_string(i) + "]").Fail(OutOfRange(v[i], "above 0 and at most " + Shown(kMaxMeshLength)));
      }
    }
    return v;
  }
  // A share from 0 to 1 (gloss, glow).
  float Fraction(const char* key, float def) const {
    const float v = Float(key, def);
    if (!(v >= 0.0f && v <= 1.0f)) Ctx(key).Fail(OutOfRange(v, "from 0 to 1"));
    return v;
  }
  static std::string Shown(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
  }
  static std::string OutOfRange(float v, const std::string& range) { return "must be " + range + ", found " + Shown(v); }
  glm::vec4 Colour(const char* key, glm::vec4 def) const {
    Color c{def.r, def.g, def.b, def.a};
    if (auto it = j.find(key); it != j.end()) Codec<Color>::Read(*it, c, Ctx(key));
    return {c.r, c.g, c.b, c.a};
  }
};

void Quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (const auto& p : {a, b, c, d}) m.vertices.push_back({p, n, color});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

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

// A cube of subdivided faces pushed out to a box with rounded edges of radius r.
void RoundedBox(MeshData& m, glm::vec3 size, float r, glm::vec3 offset, glm::vec4 color) {
  const int n = 6;
  const glm::vec3 half = size * 0.5f;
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

void Sphere(MeshData& m, float radius, glm::vec3 center, glm::vec4 color, int rings = 16, int segments = 24) {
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

// A surface of revolution about +y through (radius, height) points, bottom to top, with flat caps.
template <class ColorAt>
void Lathe(MeshData& m, const std::vector<glm::vec2>& profile, int segments, ColorAt colorAt) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  const size_t rows = profile.size();
  for (size_t i = 0; i < rows; ++i) {
    const glm::vec2 prev = profile[i == 0 ? 0 : i - 1], next = profile[i + 1 < rows ? i + 1 : i];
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
  m.vertices.push_back({{0, profile.front().y, 0}, {0, -1, 0}, colorAt(profile.front().y)});
  for (int s = 0; s <= segments; ++s) {
    const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
    m.vertices.push_back({glm::vec3(std::cos(theta), 0, std::sin(theta)) * profile.front().x + glm::vec3(0, profile.front().y, 0),
                          {0, -1, 0}, colorAt(profile.front().y)});
  }
  for (int s = 0; s < segments; ++s) {
    m.indices.insert(m.indices.end(), {capBase, capBase + 1 + static_cast<uint32_t>(s), capBase + 2 + static_cast<uint32_t>(s)});
  }
}

void Cylinder(MeshData& m, float radius, float y0, float y1, glm::vec4 color, int segments = 32) {
  Lathe(m, {{radius, y0}, {radius, y0 + 1e-4f}, {radius, y1 - 1e-4f}, {radius, y1}, {0.0f, y1}}, segments,
        [&](float) { return color; });
}

// A flat shape on a face of a box: `points` in the face's own axes (u to the right, v up, as the
// face is seen from outside), lifted a hair off it so that it draws over the face.
void FacePolygon(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 normal, std::initializer_list<glm::vec2> points,
                 glm::vec4 color) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (glm::vec2 p : points) m.vertices.push_back({centre + normal * 0.004f + u * p.x + v * p.y, normal, color});
  const glm::vec3 a = m.vertices[base].position, b = m.vertices[base + 1].position, c = m.vertices[base + 2].position;
  const bool outwards = glm::dot(glm::cross(b - a, c - a), normal) > 0;
  for (uint32_t i = 1; i + 1 < points.size(); ++i) {
    if (outwards) {
      m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
    } else {
      m.indices.insert(m.indices.end(), {base, base + i + 1, base + i});
    }
  }
}

// A solid arrowhead pointing along the face's +u: its tip at `tip`, `reach` long, `half` high.
void Arrowhead(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 n, glm::vec2 tip, float reach, float half,
               glm::vec4 color) {
  FacePolygon(m, centre, u, v, n, {tip, tip + glm::vec2(-reach, half), tip + glm::vec2(-reach, -half)}, color);
}

// Marks that tell a wall's behaviour at a glance, on its long faces and its top:
//   slide  arrows pointing both ways along it       rise   arrows pointing up
//   turn   a hub on top, an arrow up at one end and down at the other
//   band   a bright band along the middle
void WallMarks(MeshData& m, const std::string& kind, glm::vec3 size, glm::vec3 offset, glm::vec4 color, const std::string& file) {
  const glm::vec3 half = size * 0.5f;
  struct Face {
    glm::vec3 centre, u, v, n;
    glm::vec2 extent;  // half the face along u and v
  };
  const Face front{offset + glm::vec3(0, 0, -half.z), {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {half.x, half.y}};
  const Face back{offset + glm::vec3(0, 0, half.z), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {half.x, half.y}};
  const Face top{offset + glm::vec3(0, half.y, 0), {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {half.x, half.z}};
  if (kind == "slide") {
    for (const Face& f : {front, back, top}) {
      const float h = std::min(f.extent.y * 0.6f, 0.3f), reach = h * 1.2f;
      for (float side : {-1.0f, 1.0f}) {
        const float x = f.extent.x - 0.12f;
        Arrowhead(m, f.centre, f.u * side, f.v, f.n, {x, 0}, reach, h, color);
        Arrowhead(m, f.centre, f.u * side, f.v, f.n, {x - reach - 0.06f, 0}, reach, h, color);
      }
    }
  } else if (kind == "rise") {
    for (const Face& f : {front, back}) {
      for (float x : {-0.55f, 0.0f, 0.55f}) {
        if (std::abs(x) + 0.25f > f.extent.x) continue;
        // Pointing up: the face's v is the arrows' direction.
        for (float tip : {0.38f, 0.0f}) Arrowhead(m, f.centre, f.v, -f.u, f.n, {f.extent.y * tip, x}, 0.3f, 0.2f, color);
      }
    }
  } else if (kind == "turn") {
    Cylinder(m, std::min(0.2f, half.z * 1.4f), offset.y + half.y, offset.y + half.y + 0.06f, color, 20);
    for (const Face& f : {front, back}) {
      // The turning sign: up at one end, down at the other.
      const float x = f.extent.x - 0.3f;
      Arrowhead(m, f.centre, f.v, -f.u, f.n, {0.25f, -x}, 0.3f, 0.17f, color);
      Arrowhead(m, f.centre, -f.v, f.u, f.n, {0.25f, -x}, 0.3f, 0.17f, color);
    }
  } else if (kind == "band") {
    for (const Face& f : {front, back}) {
      FacePolygon(m, f.centre, f.u, f.v, f.n,
                  {{-f.extent.x + 0.1f, -0.08f}, {f.extent.x - 0.1f, -0.08f}, {f.extent.x - 0.1f, 0.08f}, {-f.extent.x + 0.1f, 0.08f}},
                  color);
    }
  } else {
    throw DataError(file, "", "marks", "unknown marks '" + kind + "' (slide, rise, turn or band)");
  }
}

}  // namespace

MeshData BuildMesh(const json& d, const std::string& file) {
  if (!d.is_object()) throw DataError(file, "", "", "a mesh file holds one object");
  Reader in{d, file};
  auto shapeIt = d.find("shape");
  if (shapeIt == d.end() || !shapeIt->is_string()) throw DataError(file, "", "shape", "a mesh needs a \"shape\"");
  const std::string shape = shapeIt->get<std::string>();
  const glm::vec4 color = in.Colour("color", {1, 1, 1, 1});
  const bool bottom = d.value("pivot", std::string("center")) == "bottom";
  MeshData m;
  m.emissive = in.Fraction("emissive", 0.0f);
  m.gloss = in.Fraction("gloss", 0.0f);
  m.castShadows = d.value("castShadows", true);

  if (shape == "box" || shape == "cube") {
    const glm::vec3 size = shape == "cube" ? glm::vec3(in.Length("size", 1.0f)) : in.Size("size", glm::vec3(1.0f));
    const glm::vec3 lo = bottom ? glm::vec3(-size.x / 2, 0, -size.z / 2) : -size / 2.0f;
    Box(m, lo, lo + size, color);
  } else if (shape == "roundedBox") {
    const glm::vec3 size = in.Size("size", glm::vec3(1.0f));
    const float r = std::min(in.Length("bevel", 0.06f), 0.5f * std::min({size.x, size.y, size.z}));
    const glm::vec3 offset = bottom ? glm::vec3(0, size.y / 2, 0) : glm::vec3(0.0f);
    RoundedBox(m, size, r, offset, color);
    if (auto it = d.find("marks"); it != d.end()) {
      if (!it->is_string()) throw DataError(file, "", "marks", "marks are named by a string");
      WallMarks(m, it->get<std::string>(), size, offset, in.Colour("markColor", {1, 1, 1, 1}), file);
    }
  } else if (shape == "sphere") {
    Sphere(m, in.Length("radius", 0.5f), glm::vec3(0.0f), color);
  } else if (shape == "ball") {
    BuildBall(d, file, m);
  } else if (shape == "pin") {
    const float h = in.Length("height", 1.0f);
    const float r = in.Length("radius", 0.16f) / 0.165f;  // the profile's widest is 0.165 of the height
    const glm::vec4 stripe = in.Colour("stripe", {0.91f, 0.2f, 0.24f, 1.0f});
    std::vector<glm::vec2> profile;
    for (auto [y, w] : std::vector<std::pair<float, float>>{{0.0f, 0.085f}, {0.03f, 0.11f}, {0.12f, 0.15f}, {0.25f, 0.165f},
                                                            {0.38f, 0.155f}, {0.5f, 0.115f}, {0.58f, 0.082f}, {0.64f, 0.07f},
                                                            {0.72f, 0.074f}, {0.8f, 0.088f}, {0.87f, 0.09f}, {0.93f, 0.078f},
                                                            {0.97f, 0.055f}, {0.995f, 0.022f}, {1.0f, 0.0f}}) {
      profile.push_back({w * r * h, y * h});
    }
    Lathe(m, profile, 24, [&](float y) {
      const float t = y / h;
      return (t > 0.585f && t < 0.615f) || (t > 0.655f && t < 0.685f) ? stripe : color;
    });
  } else if (shape == "prism") {
    const glm::vec3 s = in.Size("size", {2, 1, 1.5f});
    const glm::vec3 tip(0, 0, s.z / 2), l(-s.x / 2, 0, -s.z / 2), r(s.x / 2, 0, -s.z / 2), up(0, s.y, 0);
    Quad(m, l, l + up, tip + up, tip, color);
    Quad(m, tip, tip + up, r + up, r, color);
    Quad(m, r, r + up, l + up, l, color);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto p : {l + up, r + up, tip + up}) m.vertices.push_back({p, {0, 1, 0}, color});
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
  } else if (shape == "disc") {
    Cylinder(m, in.Length("radius", 1.0f), 0.0f, in.Length("height", 0.1f), color, 48);
  } else if (shape == "speedPad") {
    const glm::vec3 s = in.Size("size", {2, 0.05f, 3});
    const glm::vec4 arrow = in.Colour("arrow", {1, 1, 1, 1});
    Box(m, {-s.x / 2, 0, -s.z / 2}, {s.x / 2, s.y, s.z / 2}, color);
    for (int i = 0; i < 3; ++i) {  // three chevrons pointing along +z
      const float z = -s.z / 2 + s.z * (0.25f + 0.25f * static_cast<float>(i));
      const float y = s.y + 0.01f, w = s.x * 0.32f, t = 0.18f;
      // Wound so that they face up.
      Quad(m, {-t * 0.5f, y, z + 0.05f}, {t * 0.5f, y, z + 0.05f}, {-w + t, y, z - 0.3f}, {-w, y, z - 0.3f}, arrow);
      Quad(m, {-t * 0.5f, y, z + 0.05f}, {t * 0.5f, y, z + 0.05f}, {w, y, z - 0.3f}, {w - t, y, z - 0.3f}, arrow);
    }
  } else if (shape == "bomb") {
    const float radius = in.Length("radius", 0.4f);
    const glm::vec4 fuse = in.Colour("fuse", {0.85f, 0.7f, 0.45f, 1.0f});
    Sphere(m, radius, glm::vec3(0.0f), color);
    MeshData cap;
    Cylinder(cap, radius * 0.3f, radius * 0.85f, radius * 1.1f, {0.55f, 0.55f, 0.6f, 1.0f}, 16);
    MeshData wick;
    Cylinder(wick, radius * 0.06f, radius * 1.1f, radius * 1.45f, fuse, 8);
    for (MeshData* part : {&cap, &wick}) {
      const auto base = static_cast<uint32_t>(m.vertices.size());
      m.vertices.insert(m.vertices.end(), part->vertices.begin(), part->vertices.end());
      for (uint32_t i : part->indices) m.indices.push_back(base + i);
    }
    Sphere(m, radius * 0.1f, {0, radius * 1.5f, 0}, in.Colour("spark", {1.0f, 0.55f, 0.1f, 1.0f}), 6, 8);
  } else {
    throw DataError(file, "", "shape", "unknown shape '" + shape + "'");
  }
  return m;
}

MaterialData ReadMaterial(const json& d, const std::string& file) {
  if (!d.is_object()) throw DataError(file, "", "", "a material file holds one object");
  for (auto it = d.begin(); it != d.end(); ++it) {
    if (it.key() != "color" && it.key() != "emissive" && it.key() != "pattern") {
      throw DataError(file, "", it.key(), "not a field of a material (color, emissive, pattern)");
    }
  }
  Reader in{d, file};
  MaterialData m;
  m.color = in.Colour("color", m.color);
  m.emissive = in.Fraction("emissive", 0.0f);
  if (auto it = d.find("pattern"); it != d.end()) {
    if (!it->is_string() || *it != "lanes") {
      throw DataError(file, "", "pattern", "unknown pattern " + it->dump() + " (the one pattern is \"lanes\")");
    }
    m.lanes = true;
  }
  return m;
}

}  // namespace engine
