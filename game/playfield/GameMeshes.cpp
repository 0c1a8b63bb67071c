/*
 * Builds the geometry of the game's pins, speed pads, bombs and balls, and the marks laid on
 * walls. A shape function reads its sizes and colours, with defaults, through the MeshReader and
 * adds to the MeshData it is given. A marks function gets the wall's size and offset instead,
 * takes flat frames for the long sides and the top from FacesOf(), and draws in each frame's own u
 * and v. RegisterGameMeshes() ties the functions to the names that mesh files use.
 */
#include "game/playfield/GameMeshes.h"

#include "engine/data/data_error.h"
#include "engine/render/mesh_builder.h"
#include "game/playfield/BallMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pinflick {
namespace {

using engine::MeshData;
using engine::MeshReader;

void Pin(const MeshReader& in, MeshData& m) {
  const glm::vec4 color = in.BaseColour();
  const float h = in.Length("height", 1.0f);
  // With the default radius this is about 0.97, which brings the widest ring to 0.16 on a pin 1
  // high. The points are multiplied by the height as well, so a pin 2 high is 0.32 at its widest.
  const float r = in.Length("radius", 0.16f) / 0.165f;  // the profile's widest is 0.165 of the height
  const glm::vec4 stripe = in.Colour("stripe", {0.91f, 0.2f, 0.24f, 1.0f});
  std::vector<glm::vec2> profile;
  for (auto [y, w] : std::vector<std::pair<float, float>>{{0.0f, 0.085f},
                                                          {0.03f, 0.11f},
                                                          {0.12f, 0.15f},
                                                          {0.25f, 0.165f},
                                                          {0.38f, 0.155f},
                                                          {0.5f, 0.115f},
                                                          {0.58f, 0.082f},
                                                          {0.64f, 0.07f},
                                                          {0.72f, 0.074f},
                                                          {0.8f, 0.088f},
                                                          {0.87f, 0.09f},
                                                          {0.93f, 0.078f},
                                                          {0.97f, 0.055f},
                                                          {0.995f, 0.022f},
                                                          {1.0f, 0.0f}}) {
    profile.push_back({w * r * h, y * h});
  }
  engine::Lathe(m, profile, 24, [&](float y) {
    // Back to a fraction of the height, so that the two stripes stay on either side of the neck's
    // narrowest ring, at 0.64, whatever the pin's size.
    const float t = y / h;
    return (t > 0.585f && t < 0.615f) || (t > 0.655f && t < 0.685f) ? stripe : color;
  });
}

void SpeedPad(const MeshReader& in, MeshData& m) {
  const glm::vec4 color = in.BaseColour();
  const glm::vec3 s = in.Size("size", {2, 0.05f, 3});
  const glm::vec4 arrow = in.Colour("arrow", {1, 1, 1, 1});
  engine::Box(m, {-s.x / 2, 0, -s.z / 2}, {s.x / 2, s.y, s.z / 2}, color);
  for (int i = 0; i < 3; ++i) {  // three chevrons pointing along +z
    const float z = -s.z / 2 + s.z * (0.25f + 0.25f * static_cast<float>(i));
    const float y = s.y + 0.01f, w = s.x * 0.32f, t = 0.18f;
    // Wound so that they face up.
    engine::Quad(m, {-t * 0.5f, y, z + 0.05f}, {t * 0.5f, y, z + 0.05f}, {-w + t, y, z - 0.3f}, {-w, y, z - 0.3f},
                 arrow);
    // Not a plain mirror of the first arm, which would reverse the winding: both list the tip from
    // low to high x, then the tail from high to low.
    engine::Quad(m, {-t * 0.5f, y, z + 0.05f}, {t * 0.5f, y, z + 0.05f}, {w, y, z - 0.3f}, {w - t, y, z - 0.3f}, arrow);
  }
}

void Bomb(const MeshReader& in, MeshData& m) {
  const float radius = in.Length("radius", 0.4f);
  const glm::vec4 fuse = in.Colour("fuse", {0.85f, 0.7f, 0.45f, 1.0f});
  engine::Sphere(m, radius, glm::vec3(0.0f), in.BaseColour());
  MeshData cap;
  // The cap starts at 0.85 of the radius, inside the ball, whose surface is at about 0.95 under
  // the cap's rim, so no gap shows. The spark likewise dips into the end of the wick.
  engine::Cylinder(cap, radius * 0.3f, radius * 0.85f, radius * 1.1f, {0.55f, 0.55f, 0.6f, 1.0f}, 16);
  MeshData wick;
  engine::Cylinder(wick, radius * 0.06f, radius * 1.1f, radius * 1.45f, fuse, 8);
  engine::Append(m, cap);
  engine::Append(m, wick);
  engine::Sphere(m, radius * 0.1f, {0, radius * 1.5f, 0}, in.Colour("spark", {1.0f, 0.55f, 0.1f, 1.0f}), 6, 8);
}

// The faces of a wall that carry its marks: the two long ones and the top.
struct Face {
  glm::vec3 centre, u, v, n;
  glm::vec2 extent;  // half the face along u and v
};

struct WallFaces {
  Face front, back, top;
};

WallFaces FacesOf(glm::vec3 size, glm::vec3 offset) {
  const glm::vec3 half = size * 0.5f;
  // On each face u x v points opposite to n, and the back's u runs along -x, so a mark drawn in
  // these axes looks the same from either side of the wall.
  return {{offset + glm::vec3(0, 0, -half.z), {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {half.x, half.y}},
          {offset + glm::vec3(0, 0, half.z), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {half.x, half.y}},
          {offset + glm::vec3(0, half.y, 0), {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {half.x, half.z}}};
}

// A solid arrowhead pointing along the face's +u: its tip at `tip`, `reach` long, `half` high.
void Arrowhead(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 n, glm::vec2 tip, float reach,
               float half, glm::vec4 color) {
  engine::FacePolygon(m, centre, u, v, n, {tip, tip + glm::vec2(-reach, half), tip + glm::vec2(-reach, -half)}, color);
}

void SlideMarks(MeshData& m, glm::vec3 size, glm::vec3 offset, glm::vec4 color) {
  const WallFaces faces = FacesOf(size, offset);
  for (const Face& f : {faces.front, faces.back, faces.top}) {
    // On a wall 1 high and 4 long, the long sides get an h of 0.3 and a reach of 0.36, with tips
    // 1.88 and 1.46 from the middle; `side` mirrors the pair to point outwards at the other end.
    const float h = std::min(f.extent.y * 0.6f, 0.3f), reach = h * 1.2f;
    for (float side : {-1.0f, 1.0f}) {
      const float x = f.extent.x - 0.12f;
      Arrowhead(m, f.centre, f.u * side, f.v, f.n, {x, 0}, reach, h, color);
      Arrowhead(m, f.centre, f.u * side, f.v, f.n, {x - reach - 0.06f, 0}, reach, h, color);
    }
  }
}

void RiseMarks(MeshData& m, glm::vec3 size, glm::vec3 offset, glm::vec4 color) {
  const WallFaces faces = FacesOf(size, offset);
  for (const Face& f : {faces.front, faces.back}) {
    for (float x : {-0.55f, 0.0f, 0.55f}) {
      // A column needs 0.25 on both sides of its middle: a wall 1.5 long has just the centre one
      // (0.55 + 0.25 is over 0.75), and one shorter than 0.5 has none.
      if (std::abs(x) + 0.25f > f.extent.x) continue;
      // Pointing up: the face's v is the arrows' direction.
      for (float tip : {0.38f, 0.0f}) Arrowhead(m, f.centre, f.v, -f.u, f.n, {f.extent.y * tip, x}, 0.3f, 0.2f, color);
    }
  }
}

void TurnMarks(MeshData& m, glm::vec3 size, glm::vec3 offset, glm::vec4 color) {
  const glm::vec3 half = size * 0.5f;
  const WallFaces faces = FacesOf(size, offset);
  engine::Cylinder(m, std::min(0.2f, half.z * 1.4f), offset.y + half.y, offset.y + half.y + 0.06f, color, 20);
  for (const Face& f : {faces.front, faces.back}) {
    // The turning sign: up at one end, down at the other.
    const float x = f.extent.x - 0.3f;
    // The second arrow has both axes negated, so the same coordinates land half a turn away: up at
    // the +u end, down at the -u end.
    Arrowhead(m, f.centre, f.v, -f.u, f.n, {0.25f, -x}, 0.3f, 0.17f, color);
    Arrowhead(m, f.centre, -f.v, f.u, f.n, {0.25f, -x}, 0.3f, 0.17f, color);
  }
}

void BandMarks(MeshData& m, glm::vec3 size, glm::vec3 offset, glm::vec4 color) {
  const WallFaces faces = FacesOf(size, offset);
  for (const Face& f : {faces.front, faces.back}) {
    // The band is 0.16 high and stops 0.1 short of each end: on a wall 4 long it runs from -1.9 to
    // 1.9.
    engine::FacePolygon(m, f.centre, f.u, f.v, f.n,
                        {{-f.extent.x + 0.1f, -0.08f},
                         {f.extent.x - 0.1f, -0.08f},
                         {f.extent.x - 0.1f, 0.08f},
                         {-f.extent.x + 0.1f, 0.08f}},
                        color);
  }
}

}  // namespace

void RegisterGameMeshes() {
  engine::RegisterMeshShape("pin", Pin);
  engine::RegisterMeshShape("speedPad", SpeedPad);
  engine::RegisterMeshShape("bomb", Bomb);
  engine::RegisterMeshShape("ball", [](const MeshReader& in, MeshData& m) { BuildBall(in.j, in.file, m); });
  engine::RegisterBoxMarks("slide", SlideMarks);
  engine::RegisterBoxMarks("rise", RiseMarks);
  engine::RegisterBoxMarks("turn", TurnMarks);
  engine::RegisterBoxMarks("band", BandMarks);
}

}  // namespace pinflick
