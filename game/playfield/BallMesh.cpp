#include "game/playfield/BallMesh.h"

#include "engine/data/codecs.h"
#include "engine/data/data_error.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <set>
#include <vector>

namespace pinflick {
namespace {

using engine::Codec;
using engine::Color;
using engine::DataError;
using engine::JsonKind;
using engine::MeshData;
using engine::MeshVertex;
using engine::ReadContext;

using nlohmann::json;

// Cells along the side of each of the six cube faces the sphere is made from: neighbouring
// vertices are at most kCell radians apart, 3 pixels on a ball 120 pixels across.
constexpr int kFaceCells = 32;
constexpr float kCell = glm::half_pi<float>() / kFaceCells;
constexpr float kPi = glm::pi<float>();

const glm::vec4 kInk{0.118f, 0.165f, 0.227f, 1.0f};  // #1E2A3A
const glm::vec4 kWhite{0.96f, 0.96f, 0.96f, 1.0f};

// The colour of the ball's surface in a direction from its centre (a unit vector).
using Paint = std::function<glm::vec4(glm::vec3)>;

// How much of a pattern's shape covers a vertex, from the signed angular distance (radians,
// negative inside) to the shape's edge: edges fade over one cell, so that they do not step
// along the triangles.
float Inside(float distance) { return std::clamp(0.5f - distance / kCell, 0.0f, 1.0f); }

glm::vec4 Over(glm::vec4 under, glm::vec4 over, float cover) { return glm::mix(under, over, cover); }

float Angle(glm::vec3 a, glm::vec3 b) { return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)); }

float Latitude(glm::vec3 d) { return std::asin(std::clamp(d.y, -1.0f, 1.0f)); }

// A repeatable number in [0, 1) for the n-th element of a pattern.
float Hash(uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  return static_cast<float>(n & 0xffffffu) / static_cast<float>(0x1000000u);
}

// `count` directions spread evenly over the sphere (a Fibonacci spiral); `jitter` 0..1 moves each
// by up to about half the spacing, for patterns that should not look laid out by hand.
std::vector<glm::vec3> SpreadPoints(int count, float jitter) {
  std::vector<glm::vec3> points;
  const float golden = kPi * (3.0f - std::sqrt(5.0f));
  const float spacing = std::sqrt(4.0f * kPi / static_cast<float>(count));
  for (int i = 0; i < count; ++i) {
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float theta = golden * static_cast<float>(i);
    glm::vec3 p(r * std::cos(theta), y, r * std::sin(theta));
    const auto seed = static_cast<uint32_t>(i) * 3u;
    const glm::vec3 push(Hash(seed) - 0.5f, Hash(seed + 1) - 0.5f, Hash(seed + 2) - 0.5f);
    p = glm::normalize(p + push * spacing * jitter);
    points.push_back(p);
  }
  return points;
}

// The colour of bands that run along a coordinate `k` measured in bands (band i covers [i, i+1)),
// `width` radians wide where the vertex is; `wrap` joins the last band to the first.
glm::vec4 Bands(float k, float width, int count, bool wrap, const std::vector<glm::vec4>& colors) {
  const int i = static_cast<int>(std::floor(k));
  const float f = k - static_cast<float>(i);
  auto at = [&](int n) {
    n = wrap ? ((n % count) + count) % count : std::clamp(n, 0, count - 1);
    return colors[static_cast<size_t>(n) % colors.size()];
  };
  const float toEdge = std::min(f, 1.0f - f) * width;
  const float blend = std::max(0.0f, 0.5f - toEdge / kCell);
  return Over(at(i), at(f < 0.5f ? i - 1 : i + 1), blend);
}

// Where a direction on the front half (-z) lands on the plane touching the ball's front, in
// units of the ball's radius, with +y up; nullopt on the back half.
std::optional<glm::vec2> OnFront(glm::vec3 d) {
  if (d.z > -0.1f) return std::nullopt;
  return glm::vec2(d.x, d.y) / -d.z;
}

// Signed distance from p to an ellipse of half axes r round c, close enough near its edge.
float ToEllipse(glm::vec2 p, glm::vec2 c, glm::vec2 r) {
  return (glm::length((p - c) / r) - 1.0f) * std::min(r.x, r.y);
}

// The fields of one ball's description, read with errors that name the file and the field.
class Fields {
 public:
  Fields(const json& j, const std::string& file) : j_(j), file_(file) {}

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw DataError(file_, "", field, problem);
  }

  bool Has(const char* key) const { return j_.contains(key); }

  float Number(const char* key, float def) const {
    float v = def;
    if (auto it = j_.find(key); it != j_.end()) Codec<float>::Read(*it, v, Ctx(key));
    return v;
  }
  int Count(const char* key, int def) const {
    int v = def;
    if (auto it = j_.find(key); it != j_.end()) Codec<int>::Read(*it, v, Ctx(key));
    if (v < 1) Fail(key, "must be 1 or more, found " + std::to_string(v));
    return v;
  }
  glm::vec3 Vec3(const char* key, glm::vec3 def) const {
    glm::vec3 v = def;
    if (auto it = j_.find(key); it != j_.end()) Codec<glm::vec3>::Read(*it, v, Ctx(key));
    return v;
  }
  glm::vec4 Colour(const char* key, glm::vec4 def) const {
    Color c{def.r, def.g, def.b, def.a};
    if (auto it = j_.find(key); it != j_.end()) Codec<Color>::Read(*it, c, Ctx(key));
    return {c.r, c.g, c.b, c.a};
  }
  std::optional<glm::vec4> OptionalColour(const char* key) const {
    if (!Has(key)) return std::nullopt;
    return Colour(key, {});
  }
  // A list of one colour or more; `def` when the field is absent, an error when it is absent
  // and there is no default.
  std::vector<glm::vec4> Colours(const char* key, std::vector<glm::vec4> def = {}) const {
    auto it = j_.find(key);
    if (it == j_.end()) {
      if (def.empty()) Fail(key, "a list of colours is needed");
      return def;
    }
    std::vector<Color> read;
    Codec<std::vector<Color>>::Read(*it, read, Ctx(key));
    if (read.empty()) Fail(key, "needs at least one colour");
    std::vector<glm::vec4> out;
    for (const Color& c : read) out.push_back({c.r, c.g, c.b, c.a});
    return out;
  }

 private:
  ReadContext Ctx(const char* field) const {
    ReadContext c;
    c.file = file_;
    c.field = field;
    return c;
  }
  const json& j_;
  const std::string& file_;
};

// The patterns ------------------------------------------------------------------------------

Paint Plain(const Fields&, glm::vec4 base) {
  return [base](glm::vec3) { return base; };
}

Paint Stripes(const Fields& in, glm::vec4) {
  const auto colors = in.Colours("colors");
  const int count = in.Count("count", static_cast<int>(colors.size()));
  return [colors, count](glm::vec3 d) {
    const float k = (0.5f - Latitude(d) / kPi) * static_cast<float>(count);
    return Bands(k, kPi / static_cast<float>(count), count, false, colors);
  };
}

Paint Dots(const Fields& in, glm::vec4 base) {
  const glm::vec4 dot = in.Colour("dotColor", kWhite);
  const int count = in.Count("count", 12);
  const float size = glm::radians(in.Number("size", 18.0f));
  const float jitter = std::clamp(in.Number("jitter", 0.0f), 0.0f, 1.0f);
  if (size <= 0.0f) in.Fail("size", "must be more than 0");
  const auto centres = SpreadPoints(count, jitter);
  std::vector<float> radii;
  for (int i = 0; i < count; ++i)
    radii.push_back(size * (1.0f + jitter * 0.9f * (Hash(static_cast<uint32_t>(i) + 7000u) - 0.5f)));
  return [=](glm::vec3 d) {
    float nearest = 1e9f;
    for (size_t i = 0; i < centres.size(); ++i) nearest = std::min(nearest, Angle(d, centres[i]) - radii[i]);
    return Over(base, dot, Inside(nearest));
  };
}

Paint Face(const Fields& in, glm::vec4 base) {
  const glm::vec4 eye = in.Colour("eyeColor", kInk);
  const glm::vec4 mouth = in.Colour("mouthColor", kInk);
  const auto pupil = in.OptionalColour("pupilColor");
  const auto cheek = in.OptionalColour("cheekColor");
  return [=](glm::vec3 d) {
    const auto front = OnFront(d);
    if (!front) return base;
    const glm::vec2 p(std::abs(front->x), front->y);  // the face is the same either side
    glm::vec4 c = base;
    if (cheek) c = Over(c, *cheek, 0.85f * Inside(glm::length(p - glm::vec2(0.52f, -0.1f)) - 0.12f));
    // The smile: an arc round a centre above the mouth, with round ends.
    const glm::vec2 centre(0.0f, 0.1f);
    const float radius = 0.42f, half = 0.055f, reach = glm::radians(50.0f);
    const glm::vec2 q = p - centre;
    const float smile = std::atan2(q.x, -q.y) <= reach
                            ? std::abs(glm::length(q) - radius) - half
                            : glm::length(q - radius * glm::vec2(std::sin(reach), -std::cos(reach))) - half;
    c = Over(c, mouth, Inside(smile));
    const glm::vec2 eyeAt(0.3f, 0.22f);
    if (pupil) {
      c = Over(c, eye, Inside(ToEllipse(p, eyeAt, {0.15f, 0.18f})));
      c = Over(c, *pupil, Inside(ToEllipse(p, eyeAt + glm::vec2(-0.03f, -0.025f), {0.08f, 0.095f})));
    } else {
      c = Over(c, eye, Inside(ToEllipse(p, eyeAt, {0.1f, 0.145f})));
    }
    return c;
  };
}

Paint Planet(const Fields& in, glm::vec4 base) {
  const auto bands = in.Colours("bands", {base, glm::vec4(glm::vec3(base) * 0.8f, base.a)});
  const int count = in.Count("bandCount", 7);
  return [bands, count](glm::vec3 d) {
    // Bands that wander a little round the planet, as cloud belts do.
    const float longitude = std::atan2(d.z, d.x);
    const float wobble =
        0.18f * std::sin(3.0f * longitude + 4.0f * d.y) + 0.08f * std::sin(7.0f * longitude - 2.0f * d.y);
    const float k = (0.5f - Latitude(d) / kPi) * static_cast<float>(count) + wobble;
    return Bands(k, kPi / static_cast<float>(count), count, false, bands);
  };
}

// A truncated icosahedron blown up to the sphere: its 12 pentagons and 20 hexagons as the planes
// they lie in (unit normal over distance from the centre). The face a direction meets first is
// the one whose plane it reaches soonest: the largest dot(d, n) / distance.
struct Football {
  std::vector<glm::vec3> normals;
  std::vector<float> heights;
  std::vector<bool> pentagon;
};

const Football& FootballFaces() {
  static const Football faces = [] {
    Football f;
    const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<glm::vec3> v;
    for (float a : {-1.0f, 1.0f}) {
      for (float b : {-phi, phi}) {
        v.push_back(glm::normalize(glm::vec3(0, a, b)));
        v.push_back(glm::normalize(glm::vec3(a, b, 0)));
        v.push_back(glm::normalize(glm::vec3(b, 0, a)));
      }
    }
    const float edge = 1.0f / std::sqrt(5.0f);  // cosine between neighbouring vertices
    auto near = [&](size_t i, size_t k) { return std::abs(glm::dot(v[i], v[k]) - edge) < 1e-3f; };
    // Cut one third off every edge: the pentagon round a vertex has its corners there.
    size_t neighbour = 1;
    while (!near(0, neighbour)) ++neighbour;
    const float pentagonHeight = glm::dot(v[0] + (v[neighbour] - v[0]) / 3.0f, v[0]);
    for (const glm::vec3& p : v) {
      f.normals.push_back(p);
      f.heights.push_back(pentagonHeight);
      f.pentagon.push_back(true);
    }
    for (size_t a = 0; a < v.size(); ++a) {
      for (size_t b = a + 1; b < v.size(); ++b) {
        for (size_t c = b + 1; c < v.size(); ++c) {
          if (!near(a, b) || !near(b, c) || !near(a, c)) continue;
          const glm::vec3 n = glm::normalize(v[a] + v[b] + v[c]);
          f.normals.push_back(n);
          f.heights.push_back(glm::dot(v[a] + (v[b] - v[a]) / 3.0f, n));
          f.pentagon.push_back(false);
        }
      }
    }
    return f;
  }();
  return faces;
}

Paint FootballPattern(const Fields& in, glm::vec4 base) {
  const glm::vec4 patch = in.Colour("patchColor", kInk);
  const glm::vec4 seam = in.Colour("seamColor", {0.6f, 0.64f, 0.68f, 1.0f});
  return [patch, seam, base](glm::vec3 d) {
    const Football& f = FootballFaces();
    size_t first = 0, second = 0;
    float best = -1e9f, next = -1e9f;
    for (size_t i = 0; i < f.normals.size(); ++i) {
      const float s = glm::dot(d, f.normals[i]) / f.heights[i];
      if (s > best) {
        next = best;
        second = first;
        best = s;
        first = i;
      } else if (s > next) {
        next = s;
        second = i;
      }
    }
    // Angle to the edge between the two faces, to first order.
    const float toEdge =
        (best - next) / glm::length(f.normals[first] / f.heights[first] - f.normals[second] / f.heights[second]);
    if (f.pentagon[first] != f.pentagon[second]) return Over(base, patch, Inside(f.pentagon[first] ? -toEdge : toEdge));
    if (f.pentagon[first]) return patch;
    return Over(base, seam, Inside(toEdge - 0.012f));
  };
}

Paint Basketball(const Fields& in, glm::vec4 base) {
  const glm::vec4 seam = in.Colour("seamColor", kInk);
  return [seam, base](glm::vec3 d) {
    const float half = 0.035f;
    // Two great circles across each other, and two rings round the x axis either side.
    const float equator = std::abs(Latitude(d));
    const float meridian = std::abs(std::asin(std::clamp(d.x, -1.0f, 1.0f)));
    const float rings = std::abs(std::acos(std::clamp(std::abs(d.x), 0.0f, 1.0f)) - glm::radians(48.0f));
    return Over(base, seam, Inside(std::min({equator, meridian, rings}) - half));
  };
}

Paint Tennis(const Fields& in, glm::vec4 base) {
  const glm::vec4 seam = in.Colour("seamColor", kWhite);
  // The seam: a closed curve on the sphere that splits it into two equal dog-bone halves.
  std::vector<glm::vec3> curve;
  const float b = 0.26f, lift = 2.0f * std::sqrt(b * (1.0f - b));
  for (int i = 0; i < 256; ++i) {
    const float t = glm::two_pi<float>() * static_cast<float>(i) / 256.0f;
    const float x = (1 - b) * std::cos(t) + b * std::cos(3 * t), z = (1 - b) * std::sin(t) - b * std::sin(3 * t);
    curve.push_back(glm::vec3(x, lift * std::sin(2 * t), z));
  }
  return [curve, seam, base](glm::vec3 d) {
    float nearest = 1e9f;
    for (const glm::vec3& c : curve) nearest = std::min(nearest, Angle(d, c));
    return Over(base, seam, Inside(nearest - 0.04f));
  };
}

Paint Beach(const Fields& in, glm::vec4) {
  const auto colors = in.Colours("colors");
  const glm::vec4 cap = in.Colour("capColor", kWhite);
  return [colors, cap](glm::vec3 d) {
    const int count = static_cast<int>(colors.size());
    const float latitude = Latitude(d);
    const float k = (std::atan2(d.z, d.x) + kPi) / glm::two_pi<float>() * static_cast<float>(count);
    const glm::vec4 gore =
        Bands(k, glm::two_pi<float>() / static_cast<float>(count) * std::cos(latitude), count, true, colors);
    return Over(gore, cap, Inside(glm::half_pi<float>() - std::abs(latitude) - glm::radians(17.0f)));
  };
}

Paint Eight(const Fields& in, glm::vec4 base) {
  const glm::vec4 disc = in.Colour("discColor", kWhite);
  const glm::vec4 number = in.Colour("numberColor", kInk);
  return [disc, number, base](glm::vec3 d) {
    glm::vec4 c = Over(base, disc, Inside(Angle(d, {0, 0, -1}) - glm::radians(25.0f)));
    const auto p = OnFront(d);
    if (!p) return c;
    const float loops = std::min(std::abs(glm::length(*p - glm::vec2(0.0f, 0.108f)) - 0.07f),
                                 std::abs(glm::length(*p - glm::vec2(0.0f, -0.075f)) - 0.09f));
    return Over(c, number, Inside(loops - 0.03f));
  };
}

Paint Metal(const Fields& in, glm::vec4 base) {
  const float horizon = glm::radians(in.Number("horizon", 0.0f));
  return [base, horizon](glm::vec3 d) {
    // What a polished ball mirrors, in the metal's tint: a bright sky, brightest at the horizon,
    // over the dark ground, with a sharp edge between them. A horizon raised above the equator
    // shows on a ball seen from above, as at the launch spot.
    const float latitude = Latitude(d) - horizon;
    const float sky = 1.3f - 0.45f * std::sin(std::max(latitude, 0.0f));
    const float ground = 0.28f + 0.3f * std::sin(std::max(-latitude, 0.0f));
    const float above = Inside(0.04f - latitude);
    const float shade = std::lerp(ground, sky, above);
    // Light bounced twice off a coloured metal is coloured twice: the dark ground deepens the tint.
    const glm::vec3 tint(base);
    const glm::vec3 tinted = glm::mix(tint * tint, tint, above) * std::min(shade, 1.0f);
    return glm::vec4(glm::mix(tinted, glm::vec3(1.0f), std::clamp(shade - 1.0f, 0.0f, 1.0f)), base.a);
  };
}

Paint Glass(const Fields& in, glm::vec4 base) {
  const auto swirl = in.OptionalColour("swirlColor");
  return [base, swirl](glm::vec3 d) {
    // Light from above passes through the ball and gathers low inside it: darker at the top,
    // brightest at the bottom.
    const glm::vec3 tint(base);
    const float below = glm::smoothstep(0.35f, -0.9f, d.y);
    glm::vec3 c = glm::mix(tint * 0.62f, glm::mix(tint, glm::vec3(1.0f), 0.8f), below);
    if (swirl) {
      // Ribbons twisting from pole to pole inside, as in a cat's-eye marble; they thin out at the poles.
      const float latitude = Latitude(d);
      const float turns = std::atan2(d.z, d.x) - 2.4f * latitude;
      const float period = glm::two_pi<float>() / 3.0f;
      const float across = std::abs(std::remainder(turns, period)) * std::cos(latitude);
      const float ribbon = Inside(across - 0.32f * std::cos(latitude));
      c = glm::mix(c, glm::mix(glm::vec3(*swirl), c, 0.15f), ribbon);
    }
    return glm::vec4(c, base.a);
  };
}

// Mirror tiles in rows, each catching the light a little differently, with dark joints.
Paint Tiles(const Fields& in, glm::vec4 base) {
  const int rows = in.Count("rows", 14);
  const glm::vec4 grout = in.Colour("groutColor", {0.25f, 0.27f, 0.3f, 1.0f});
  const glm::vec4 glint = in.Colour("glintColor", {0.75f, 0.88f, 1.0f, 1.0f});
  return [=](glm::vec3 d) {
    const float rowHeight = kPi / static_cast<float>(rows);
    const float latitude = Latitude(d);
    const float k = (latitude + glm::half_pi<float>()) / rowHeight;
    const int row = std::clamp(static_cast<int>(k), 0, rows - 1);
    const float middle = (static_cast<float>(row) + 0.5f) * rowHeight - glm::half_pi<float>();
    const int across = std::max(1, static_cast<int>(std::lround(2.0f * static_cast<float>(rows) * std::cos(middle))));
    const float t = (std::atan2(d.z, d.x) + kPi) / glm::two_pi<float>() * static_cast<float>(across);
    const int tile = std::min(static_cast<int>(t), across - 1);
    const float tileWidth = glm::two_pi<float>() / static_cast<float>(across) * std::cos(latitude);
    const float edgeAcross = std::min(t - std::floor(t), std::ceil(t) - t) * tileWidth;
    const float edgeUp = std::min(k - std::floor(k), std::ceil(k) - k) * rowHeight;
    const float luck = Hash(static_cast<uint32_t>(row * 1000 + tile));
    glm::vec3 c = glm::vec3(base) * (0.55f + 0.6f * luck);
    if (luck > 0.88f) c = glm::vec3(glint);
    c = glm::min(c, glm::vec3(1.0f));
    const float joint = Inside(std::min(edgeAcross, edgeUp) - 0.012f);
    return Over(glm::vec4(c, base.a), grout, joint);
  };
}

Paint Cracks(const Fields& in, glm::vec4 base) {
  const glm::vec4 crack = in.Colour("crackColor", kInk);
  const int cells = in.Count("cells", 20);
  const float half = glm::radians(in.Number("width", 4.0f)) * 0.5f;
  const float halo = glm::radians(in.Number("halo", 0.0f));
  const auto centres = SpreadPoints(cells, 0.8f);
  return [centres, crack, half, halo, base](glm::vec3 d) {
    float first = 1e9f, second = 1e9f;
    size_t cell = 0;
    for (size_t i = 0; i < centres.size(); ++i) {
      const float a = Angle(d, centres[i]);
      if (a < first) {
        second = first;
        first = a;
        cell = i;
      } else if (a < second) {
        second = a;
      }
    }
    // Each cell a little lighter or darker than the next.
    const float shade = 0.85f + 0.3f * Hash(static_cast<uint32_t>(cell) + 9000u);
    const glm::vec4 inside(glm::min(glm::vec3(base) * shade, glm::vec3(1.0f)), base.a);
    const float toCrack = (second - first) * 0.5f - half;
    // The halo: the crack's colour fading into the cell, as heat glows round a crack in lava.
    const float warmth = halo > 0.0f ? 0.55f * (1.0f - glm::smoothstep(0.0f, halo, toCrack)) : 0.0f;
    return Over(Over(inside, crack, warmth), crack, Inside(toCrack));
  };
}

// A planet's ring: a flat band round the equator, each colour a band of its own from inner to
// outer, seen from above and below.
void Ring(const Fields& in, float radius, const glm::mat3& turn, MeshData& m) {
  const auto colors = in.Colours("ringColors", {{0.91f, 0.85f, 0.69f, 1.0f}, {0.79f, 0.7f, 0.5f, 1.0f}});
  const float inner = in.Number("ringInner", 1.35f), outer = in.Number("ringOuter", 1.9f);
  if (inner <= 1.0f) in.Fail("ringInner", "the ring must start outside the ball (more than 1)");
  if (outer <= inner) in.Fail("ringOuter", "must be more than ringInner");
  const int segments = 96;
  const float step = (outer - inner) / static_cast<float>(colors.size());
  const glm::vec3 up = turn * glm::vec3(0, 1, 0);
  for (size_t band = 0; band < colors.size(); ++band) {
    const float r0 = radius * (inner + step * static_cast<float>(band)), r1 = r0 + radius * step;
    for (float side : {1.0f, -1.0f}) {
      const auto base = static_cast<uint32_t>(m.vertices.size());
      const glm::vec3 lift = up * (side * radius * 0.004f);  // the two sides apart, so neither shows through
      for (int s = 0; s <= segments; ++s) {
        const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
        const glm::vec3 dir = turn * glm::vec3(std::cos(theta), 0, std::sin(theta));
        m.vertices.push_back({dir * r0 + lift, up * side, colors[band]});
        m.vertices.push_back({dir * r1 + lift, up * side, colors[band]});
      }
      for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t a = base + 2 * s;  // inner, outer, next inner, next outer
        // Wound so that each side faces along its normal.
        if (side > 0) {
          m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        } else {
          m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
      }
    }
  }
}

struct Pattern {
  const char* name;
  std::vector<const char*> fields;
  Paint (*paint)(const Fields&, glm::vec4 base);
  void (*extra)(const Fields&, float radius, const glm::mat3& turn, MeshData&) = nullptr;
};

const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = {
      {"plain", {}, Plain},
      {"stripes", {"colors", "count"}, Stripes},
      {"dots", {"dotColor", "count", "size", "jitter"}, Dots},
      {"face", {"eyeColor", "pupilColor", "mouthColor", "cheekColor"}, Face},
      {"planet", {"bands", "bandCount", "ringColors", "ringInner", "ringOuter"}, Planet, Ring},
      {"football", {"patchColor", "seamColor"}, FootballPattern},
      {"basketball", {"seamColor"}, Basketball},
      {"tennis", {"seamColor"}, Tennis},
      {"beach", {"colors", "capColor"}, Beach},
      {"eight", {"discColor", "numberColor"}, Eight},
      {"metal", {"horizon"}, Metal},
      {"glass", {"swirlColor"}, Glass},
      {"tiles", {"rows", "groutColor", "glintColor"}, Tiles},
      {"cracks", {"crackColor", "cells", "width", "halo"}, Cracks},
  };
  return patterns;
}

const Pattern& FindPattern(const json& d, const Fields& in) {
  std::string name = "plain";
  if (auto it = d.find("pattern"); it != d.end()) {
    if (!it->is_string()) in.Fail("pattern", "expected the name of a pattern, found " + JsonKind(*it));
    name = it->get<std::string>();
  }
  for (const Pattern& p : Patterns()) {
    if (name == p.name) return p;
  }
  std::string known;
  for (const Pattern& p : Patterns()) known += std::string(known.empty() ? "" : ", ") + p.name;
  in.Fail("pattern", "unknown pattern '" + name + "' (known: " + known + ")");
}

// Every field of the description must mean something for its pattern: a misspelt field would
// otherwise go unnoticed and leave a ball plainer than meant.
void CheckFields(const json& d, const Pattern& pattern, const Fields& in) {
  std::set<std::string> known = {"shape", "radius", "color", "pattern", "rotation", "emissive", "gloss", "castShadows"};
  known.insert(pattern.fields.begin(), pattern.fields.end());
  for (const auto& [key, value] : d.items()) {
    if (!known.count(key)) in.Fail(key, std::string("not a field of a ball with the pattern '") + pattern.name + "'");
  }
}

// A cube whose faces are cut into cells and pushed out to the sphere, with the cells spaced by
// equal angles: vertices spread far more evenly than rings and segments would, so a pattern is as
// sharp at the poles as at the equator.
void CubeSphere(MeshData& m, float radius, const glm::mat3& turn, const Paint& paint) {
  const glm::vec3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  const glm::mat3 unturn = glm::transpose(turn);
  const int n = kFaceCells;
  for (const auto& face : axes) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= n; ++i) {
      for (int k = 0; k <= n; ++k) {
        const float u = std::tan(glm::quarter_pi<float>() * (2.0f * static_cast<float>(i) / n - 1.0f));
        const float v = std::tan(glm::quarter_pi<float>() * (2.0f * static_cast<float>(k) / n - 1.0f));
        const glm::vec3 dir = glm::normalize(face[0] + face[1] * u + face[2] * v);
        m.vertices.push_back({dir * radius, dir, paint(unturn * dir)});
      }
    }
    // The same winding for every face: (a, b, b + 1) turns about the outward normal.
    const bool outward = glm::dot(glm::cross(face[1], face[2]), face[0]) > 0;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < n; ++k) {
        const uint32_t a = base + static_cast<uint32_t>(i * (n + 1) + k);
        const uint32_t b = a + static_cast<uint32_t>(n + 1);
        if (outward) {
          m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        } else {
          m.indices.insert(m.indices.end(), {a, b + 1, b, a, a + 1, b + 1});
        }
      }
    }
  }
}

glm::mat3 Turn(glm::vec3 degrees) {
  glm::mat4 r(1.0f);
  r = glm::rotate(r, glm::radians(degrees.z), glm::vec3(0, 0, 1));
  r = glm::rotate(r, glm::radians(degrees.y), glm::vec3(0, 1, 0));
  r = glm::rotate(r, glm::radians(degrees.x), glm::vec3(1, 0, 0));
  return glm::mat3(r);
}

}  // namespace

void BuildBall(const json& d, const std::string& file, MeshData& m) {
  const Fields in(d, file);
  const Pattern& pattern = FindPattern(d, in);
  CheckFields(d, pattern, in);
  const float radius = in.Number("radius", 0.5f);
  // A ball is a hand's size: 10 m is far beyond any, and keeps a mistyped exponent out of the mesh.
  if (!(radius > 0.0f && radius <= 10.0f)) {
    std::ostringstream shown;
    shown << radius;
    in.Fail("radius", "must be more than 0 and at most 10, found " + shown.str());
  }
  const glm::mat3 turn = Turn(in.Vec3("rotation", glm::vec3(0.0f)));
  const Paint paint = pattern.paint(in, in.Colour("color", {1, 1, 1, 1}));
  CubeSphere(m, radius, turn, paint);
  if (pattern.extra) pattern.extra(in, radius, turn, m);
}

}  // namespace pinflick
