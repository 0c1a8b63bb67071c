// The game's mesh shapes built from their descriptions, no GL needed: the patterned balls of the
// shop keep the collider's radius, are dense enough for their patterns, paint the colours they name
// where they name them, walls carry the marks of their behaviour, and a description that cannot be
// drawn is refused with an error that names the file and the field.
#include "engine/data/data_error.h"
#include "engine/render/mesh_builder.h"
#include "game/playfield/GameMeshes.h"

#include <glm/gtc/constants.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr float kRadius = 0.35f;
constexpr const char* kFile = "meshes/ball_test.json";

const glm::vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

json Ball(json fields) {
  fields["shape"] = "ball";
  if (!fields.contains("radius")) fields["radius"] = kRadius;
  return fields;
}

engine::MeshData Build(const json& description) {
  pinflick::RegisterGameMeshes();
  return engine::BuildMesh(description, kFile);
}

bool OnSphere(const engine::MeshVertex& v) { return std::abs(glm::length(v.position) - kRadius) < 1e-4f; }

bool Same(glm::vec4 a, glm::vec4 b) { return glm::length(a - b) < 0.02f; }

// The colour of the ball's surface round a direction (within 3.5 degrees: about a cell) that is
// nearest to `expected`. Edges fade over a cell, so a thin line is seen at full strength on few
// vertices; this finds it wherever it passes.
glm::vec4 ColourNear(const engine::MeshData& m, glm::vec3 direction, glm::vec4 expected) {
  const glm::vec3 d = glm::normalize(direction);
  glm::vec4 best(-1.0f);
  for (const auto& v : m.vertices) {
    if (!OnSphere(v) || glm::dot(glm::normalize(v.position), d) < std::cos(glm::radians(3.5f))) continue;
    if (best.r < 0 || glm::length(v.color - expected) < glm::length(best - expected)) best = v.color;
  }
  return best;
}

std::string Text(glm::vec4 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The share of the sphere's area whose colour is nearer `colour` than `other`, triangle by
// triangle.
float AreaShare(const engine::MeshData& m, glm::vec4 colour, glm::vec4 other) {
  auto in = [&](const engine::MeshVertex& v) { return glm::length(v.color - colour) < glm::length(v.color - other); };
  float total = 0, covered = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& c = m.vertices[m.indices[i + 2]];
    if (!OnSphere(a) || !OnSphere(b) || !OnSphere(c)) continue;
    const float area = 0.5f * glm::length(glm::cross(b.position - a.position, c.position - a.position));
    const int hits = in(a) + in(b) + in(c);
    total += area;
    covered += area * static_cast<float>(hits) / 3.0f;
  }
  return covered / total;
}

// Every pattern -------------------------------------------------------------------------------

struct PatternCase {
  const char* name;
  json description;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PatternCase> kPatterns = {
    {"Plain", Ball({{"pattern", "plain"}})},
    {"Stripes",
     Ball({{"pattern", "stripes"}, {"colors", {"#ff0000", "#ffffff"}}, {"count", 9}, {"rotation", {0, 0, 35}}})},
    {"Dots", Ball({{"pattern", "dots"}, {"count", 14}, {"jitter", 1}})},
    {"Face", Ball({{"pattern", "face"}, {"pupilColor", "#000000"}, {"cheekColor", "#ff8a5c"}})},
    {"Planet", Ball({{"pattern", "planet"}, {"rotation", {30, 0, 10}}})},
    {"Football", Ball({{"pattern", "football"}})},
    {"Basketball", Ball({{"pattern", "basketball"}})},
    {"Tennis", Ball({{"pattern", "tennis"}})},
    {"Beach", Ball({{"pattern", "beach"}, {"colors", {"#ff0000", "#00ff00", "#0000ff"}}})},
    {"Eight", Ball({{"pattern", "eight"}})},
    {"Metal", Ball({{"pattern", "metal"}, {"gloss", 1}})},
    {"Glass", Ball({{"pattern", "glass"}, {"swirlColor", "#ff3d8b"}})},
    {"Tiles", Ball({{"pattern", "tiles"}})},
    {"Cracks", Ball({{"pattern", "cracks"}, {"halo", 3}})},
};

class BallShapeTest : public testing::TestWithParam<PatternCase> {};

// The ball is drawn where its collider is, faces outwards, and has vertices close enough together
// for a pattern to read: on a ball 120 pixels across no triangle's side is longer than 5 pixels.
TEST_P(BallShapeTest, SphereMatchesTheColliderAndIsDenseEnough) {
  const engine::MeshData m = Build(GetParam().description);
  ASSERT_FALSE(m.vertices.empty());
  size_t onSphere = 0;
  for (const auto& v : m.vertices) {
    if (!OnSphere(v)) continue;
    ++onSphere;
    EXPECT_LT(glm::length(v.normal - glm::normalize(v.position)), 1e-4f) << "the normal points out of the centre";
  }
  EXPECT_GT(onSphere, m.vertices.size() / 2);
  float widest = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                    c = m.vertices[m.indices[i + 2]].position;
    if (!OnSphere(m.vertices[m.indices[i]]) || !OnSphere(m.vertices[m.indices[i + 1]]) ||
        !OnSphere(m.vertices[m.indices[i + 2]]))
      continue;
    ASSERT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0.0f) << "triangle " << i / 3 << " faces inwards";
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
      widest = std::max(widest, glm::length(p - q) / kRadius);
  }
  EXPECT_LT(widest, 5.0f / 60.0f) << "radians between neighbouring vertices";
  const bool hasRing = GetParam().name == std::string("Planet");
  const auto beyond = std::count_if(m.vertices.begin(), m.vertices.end(), [](const auto& v) { return !OnSphere(v); });
  EXPECT_EQ(beyond > 0, hasRing) << "only a planet's ring reaches beyond the ball";
}

INSTANTIATE_TEST_SUITE_P(Patterns, BallShapeTest, testing::ValuesIn(kPatterns),
                         [](const testing::TestParamInfo<PatternCase>& p) { return std::string(p.param.name); });

// Where each colour goes ---------------------------------------------------------------------

struct Probe {
  glm::vec3 direction;
  glm::vec4 colour;
};

struct PaintCase {
  const char* name;
  json description;
  std::vector<Probe> probes;
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

glm::vec3 AtLongitude(float degrees) { return {std::cos(glm::radians(degrees)), 0, std::sin(glm::radians(degrees))}; }
glm::vec3 AtLatitude(float degrees) { return {std::cos(glm::radians(degrees)), std::sin(glm::radians(degrees)), 0}; }

// A truncated icosahedron's pentagons sit round the 12 corners of an icosahedron; its hexagons
// round the 20 corners of a dodecahedron.
std::vector<glm::vec3> IcosahedronCorners() {
  const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> out;
  for (float a : {-1.0f, 1.0f}) {
    for (float b : {-phi, phi}) out.insert(out.end(), {{0, a, b}, {a, b, 0}, {b, 0, a}});
  }
  return out;
}
std::vector<glm::vec3> DodecahedronCorners() {
  const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> out;
  for (float x : {-1.0f, 1.0f}) {
    for (float y : {-1.0f, 1.0f}) {
      for (float z : {-1.0f, 1.0f}) out.push_back({x, y, z});
    }
  }
  for (float a : {-1.0f / phi, 1.0f / phi}) {
    for (float b : {-phi, phi}) out.insert(out.end(), {{0, b, a}, {b, a, 0}, {a, 0, b}});
  }
  return out;
}

std::vector<PaintCase> PaintCases() {
  std::vector<Probe> football;
  for (glm::vec3 p : IcosahedronCorners()) football.push_back({p, kBlack});
  for (glm::vec3 h : DodecahedronCorners()) football.push_back({h, kWhite});
  return {
      {"Plain", Ball({{"color", "#ff0000"}}), {{{0, 1, 0}, kRed}, {{0, 0, -1}, kRed}, {{0, -1, 0}, kRed}}},
      // Four bands of equal height from the top, the two colours taking turns.
      {"Stripes",
       Ball({{"pattern", "stripes"}, {"colors", {"#ff0000", "#0000ff"}}, {"count", 4}}),
       {{{0, 1, 0}, kRed}, {AtLatitude(22.5f), kBlue}, {AtLatitude(-22.5f), kRed}, {{0, -1, 0}, kBlue}}},
      {"StripesTurnedOnTheirSide",
       Ball({{"pattern", "stripes"}, {"colors", {"#ff0000", "#0000ff"}}, {"count", 4}, {"rotation", {0, 0, 90}}}),
       {{{-1, 0, 0}, kRed}, {{1, 0, 0}, kBlue}, {{-0.383f, 0.924f, 0}, kBlue}}},
      // One segment a colour, round the vertical axis, and caps at the poles.
      {"Beach",
       Ball({{"pattern", "beach"}, {"colors", {"#ff0000", "#00ff00", "#0000ff"}}, {"capColor", "#ffffff"}}),
       {{AtLongitude(-120), kRed},
        {AtLongitude(0), kGreen},
        {AtLongitude(120), kBlue},
        {{0, 1, 0}, kWhite},
        {{0, -1, 0}, kWhite}}},
      {"Football", Ball({{"pattern", "football"}, {"color", "#ffffff"}, {"patchColor", "#000000"}}), football},
      {"Basketball",
       Ball({{"pattern", "basketball"}, {"color", "#ff0000"}, {"seamColor", "#000000"}}),
       {{{0, 0, -1}, kBlack},
        {{0, 1, 0}, kBlack},
        {AtLongitude(90), kBlack},
        {{0.2f, 0.6f, -0.77f}, kRed},
        {{-0.2f, -0.6f, 0.77f}, kRed}}},
      // The seam passes round the ball between the poles, which stay clear.
      {"Tennis",
       Ball({{"pattern", "tennis"}, {"color", "#00ff00"}, {"seamColor", "#ffffff"}}),
       {{{1, 0, 0}, kWhite},
        {{-1, 0, 0}, kWhite},
        {{0, 0, 1}, kWhite},
        {{0, 0, -1}, kWhite},
        {{0, 1, 0}, kGreen},
        {{0, -1, 0}, kGreen}}},
      // The disc on the front, the 8 in it (its two loops meet at the middle), black all round.
      {"Eight",
       Ball({{"pattern", "eight"}, {"color", "#000000"}, {"discColor", "#ffffff"}, {"numberColor", "#ff0000"}}),
       {{{0, 0, -1}, kRed},
        {{0, -0.165f, -1}, kRed},
        {{std::sin(glm::radians(18.0f)), 0, -std::cos(glm::radians(18.0f))}, kWhite},
        {{0, 1, 0}, kBlack},
        {{0, 0, 1}, kBlack}}},
      {"EightTurnedUp",
       Ball({{"pattern", "eight"},
             {"color", "#000000"},
             {"discColor", "#ffffff"},
             {"numberColor", "#ff0000"},
             {"rotation", {90, 0, 0}}}),
       {{{0, 1, 0}, kRed}, {{0, 0, -1}, kBlack}}},
      {"Face",
       Ball({{"pattern", "face"}, {"color", "#ffffff"}, {"eyeColor", "#0000ff"}, {"mouthColor", "#ff0000"}}),
       {{{0.3f, 0.22f, -1}, kBlue},
        {{-0.3f, 0.22f, -1}, kBlue},
        {{0, -0.32f, -1}, kRed},
        {{0, 0, -1}, kWhite},
        {{0, 0, 1}, kWhite}}},
      {"FaceWithPupils",
       Ball({{"pattern", "face"}, {"color", "#ffffff"}, {"eyeColor", "#00ff00"}, {"pupilColor", "#000000"}}),
       {{{0.27f, 0.195f, -1}, kBlack},
        {{-0.27f, 0.195f, -1}, kBlack},
        {{0.38f, 0.22f, -1}, kGreen},
        {{-0.38f, 0.22f, -1}, kGreen}}},
      {"Dots",
       Ball({{"pattern", "dots"}, {"color", "#ff0000"}, {"dotColor", "#ffffff"}, {"count", 1}, {"size", 30}}),
       {{{1, 0, 0}, kWhite}, {{-1, 0, 0}, kRed}, {{0, 1, 0}, kRed}}},
      // Belts that wander a little, but stay in their latitudes; the poles belong to the first
      // and last.
      {"Planet",
       Ball({{"pattern", "planet"}, {"bands", {"#ff0000", "#0000ff"}}, {"bandCount", 2}}),
       {{{0, 1, 0}, kRed}, {AtLatitude(45), kRed}, {AtLatitude(-45), kBlue}, {{0, -1, 0}, kBlue}}},
  };
}

class BallPaintTest : public testing::TestWithParam<PaintCase> {};

TEST_P(BallPaintTest, ColoursLieWhereThePatternPutsThem) {
  const engine::MeshData m = Build(GetParam().description);
  for (const Probe& p : GetParam().probes) {
    const glm::vec4 c = ColourNear(m, p.direction, p.colour);
    EXPECT_TRUE(Same(c, p.colour)) << "at (" << p.direction.x << ", " << p.direction.y << ", " << p.direction.z
                                   << "): " << Text(c) << ", expected " << Text(p.colour);
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, BallPaintTest, testing::ValuesIn(PaintCases()),
                         [](const testing::TestParamInfo<PaintCase>& p) { return std::string(p.param.name); });

// How much of the ball a pattern's colour covers (against the ball's own colour).
struct ShareCase {
  const char* name;
  json description;
  glm::vec4 colour, base;
  float least, most;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

// Six dots of 20 degrees: six caps of (1 - cos 20°) / 2 of the sphere each.
const float kSixDots = 6.0f * (1.0f - std::cos(glm::radians(20.0f))) / 2.0f;

const std::vector<ShareCase> kShares = {
    {"Dots", Ball({{"pattern", "dots"}, {"dotColor", "#ffffff"}, {"color", "#ff0000"}, {"count", 6}, {"size", 20}}),
     kWhite, kRed, kSixDots * 0.9f, kSixDots * 1.1f},
    {"ScatteredDotsKeepTheirSize",
     Ball({{"pattern", "dots"},
           {"dotColor", "#ffffff"},
           {"color", "#ff0000"},
           {"count", 6},
           {"size", 20},
           {"jitter", 1}}),
     kWhite, kRed, kSixDots * 0.6f, kSixDots * 1.4f},
    {"FootballPentagons", Ball({{"pattern", "football"}, {"patchColor", "#000000"}}), kBlack, kWhite, 0.22f, 0.36f},
    {"TennisSeam", Ball({{"pattern", "tennis"}, {"seamColor", "#ffffff"}, {"color", "#00ff00"}}), kWhite, kGreen, 0.02f,
     0.15f},
    {"Cracks", Ball({{"pattern", "cracks"}, {"crackColor", "#ff0000"}, {"color", "#000000"}}), kRed, kBlack, 0.03f,
     0.3f},
    {"TileJoints", Ball({{"pattern", "tiles"}, {"groutColor", "#ff0000"}, {"color", "#000000"}}), kRed, kBlack, 0.05f,
     0.35f},
};

class BallShareTest : public testing::TestWithParam<ShareCase> {};

TEST_P(BallShareTest, PatternCoversItsShare) {
  const float share = AreaShare(Build(GetParam().description), GetParam().colour, GetParam().base);
  EXPECT_GE(share, GetParam().least);
  EXPECT_LE(share, GetParam().most);
}

INSTANTIATE_TEST_SUITE_P(Patterns, BallShareTest, testing::ValuesIn(kShares),
                         [](const testing::TestParamInfo<ShareCase>& p) { return std::string(p.param.name); });

// A polished ball mirrors a bright sky over a dark ground; glass is darker above than below, as
// light gathers low inside it.
TEST(ShinyBalls, MetalIsBrightAboveTheHorizonAndGlassBelow) {
  auto brightness = [](glm::vec4 c) { return c.r + c.g + c.b; };
  const engine::MeshData metal = Build(Ball({{"pattern", "metal"}, {"color", "#c0c0c0"}}));
  EXPECT_GT(brightness(ColourNear(metal, AtLatitude(20), kWhite)),
            2.0f * brightness(ColourNear(metal, AtLatitude(-20), kWhite)));
  const engine::MeshData glass = Build(Ball({{"pattern", "glass"}, {"color", "#80c0ff"}}));
  EXPECT_LT(brightness(ColourNear(glass, {0, 1, 0}, kWhite)), brightness(ColourNear(glass, {0, -1, 0}, kWhite)));
}

// A planet's ring: flat, round the planet's equator as turned, between its two radii, drawn from
// above and below, its colours in bands from the inside out.
TEST(PlanetRing, RingLiesRoundTheTurnedEquatorInItsBands) {
  const engine::MeshData m = Build(Ball({{"pattern", "planet"},
                                         {"ringColors", {"#ff0000", "#0000ff"}},
                                         {"ringInner", 1.4},
                                         {"ringOuter", 1.8},
                                         {"rotation", {30, 0, 0}}}));
  const glm::vec3 axis(0, std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)));
  size_t ring = 0;
  for (const auto& v : m.vertices) {
    if (OnSphere(v)) continue;
    ++ring;
    const float r = glm::length(v.position) / kRadius;
    EXPECT_LT(std::abs(glm::dot(v.position, axis)), 0.01f * kRadius) << "off the ring's plane";
    EXPECT_GE(r, 1.4f - 1e-3f);
    EXPECT_LE(r, 1.8f + 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(v.normal, axis)), 1.0f, 1e-4f);
    const bool between = std::abs(r - 1.6f) < 0.01f;  // where the bands meet, either
    EXPECT_TRUE(between ? Same(v.color, kRed) || Same(v.color, kBlue) : Same(v.color, r < 1.6f ? kRed : kBlue))
        << "band at " << r;
  }
  EXPECT_GT(ring, 0u);
  int up = 0, down = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
    if (OnSphere(a)) continue;
    const float facing = glm::dot(glm::cross(b.position - a.position, c.position - a.position), axis);
    (facing > 0 ? up : down) += 1;
    EXPECT_GT(facing * glm::dot(a.normal, axis), 0.0f) << "each side faces along its normal";
  }
  EXPECT_EQ(up, down);
}

// What a mesh passes to the renderer besides its triangles: glow and gloss, none unless asked.
struct LightCase {
  const char* name;
  json description;
  float emissive, gloss;
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class MeshLightTest : public testing::TestWithParam<LightCase> {};

TEST_P(MeshLightTest, GlowAndGlossTravelWithTheMesh) {
  const engine::MeshData m = Build(GetParam().description);
  EXPECT_FLOAT_EQ(m.emissive, GetParam().emissive);
  EXPECT_FLOAT_EQ(m.gloss, GetParam().gloss);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, MeshLightTest,
    testing::Values(LightCase{"PlainSphere", {{"shape", "sphere"}, {"radius", 0.35}}, 0, 0},
                    LightCase{"Pin", {{"shape", "pin"}}, 0, 0},
                    LightCase{"GlowingBall", Ball({{"pattern", "stripes"}, {"colors", {"#ff00ff"}}, {"emissive", 0.8}}),
                              0.8f, 0},
                    LightCase{"PolishedBall", Ball({{"pattern", "metal"}, {"gloss", 1}}), 0, 1}),
    [](const testing::TestParamInfo<LightCase>& p) { return std::string(p.param.name); });

// Descriptions that cannot be drawn ----------------------------------------------------------

struct BrokenCase {
  const char* name;
  json description;
  std::string field;
  std::string problem;  // a fragment of the message
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

const std::vector<BrokenCase> kBroken = {
    {"UnknownPattern", Ball({{"pattern", "zebra"}}), "pattern", "unknown pattern 'zebra'"},
    {"PatternNotAName", Ball({{"pattern", 3}}), "pattern", "expected the name of a pattern"},
    {"FieldOfAnotherPattern", Ball({{"pattern", "plain"}, {"colors", {"#ffffff"}}}), "colors",
     "not a field of a ball with the pattern 'plain'"},
    {"MisspeltField", Ball({{"pattern", "dots"}, {"dotColour", "#ffffff"}}), "dotColour", "not a field"},
    {"StripesWithoutColours", Ball({{"pattern", "stripes"}}), "colors", "a list of colours is needed"},
    {"StripesWithNoColours", Ball({{"pattern", "stripes"}, {"colors", json::array()}}), "colors",
     "at least one colour"},
    {"StripeColourUnreadable", Ball({{"pattern", "stripes"}, {"colors", {"#ffffff", "pink"}}}), "colors[1]",
     "expected a colour"},
    {"NoStripes", Ball({{"pattern", "stripes"}, {"colors", {"#ffffff"}}, {"count", 0}}), "count", "1 or more"},
    {"DotsOfNoSize", Ball({{"pattern", "dots"}, {"size", -5}}), "size", "more than 0"},
    {"CountNotANumber", Ball({{"pattern", "dots"}, {"count", "many"}}), "count", "expected"},
    {"ColourUnreadable", Ball({{"color", "#12"}}), "color", "expected a colour"},
    {"NoRadius", Ball({{"radius", 0}}), "radius", "more than 0"},
    {"RotationOfTwoAngles", Ball({{"rotation", {10, 20}}}), "rotation", "list of 3 numbers"},
    {"RingInsideThePlanet", Ball({{"pattern", "planet"}, {"ringInner", 0.8}}), "ringInner", "outside the ball"},
    {"RingEndsBeforeItStarts", Ball({{"pattern", "planet"}, {"ringInner", 1.5}, {"ringOuter", 1.2}}), "ringOuter",
     "more than ringInner"},
    // Measures of every shape: a zero or an overflowing size makes no mesh or one of infinities,
    // and a gloss or glow out of 0 to 1 is a slip, never quietly clamped.
    {"GlossBeyondOne", Ball({{"pattern", "glass"}, {"gloss", 3}}), "gloss", "from 0 to 1, found 3"},
    {"GlossFarBelowZero", {{"shape", "sphere"}, {"gloss", -1e30}}, "gloss", "from 0 to 1, found -1e+30"},
    {"GlowBeyondOne", {{"shape", "pin"}, {"emissive", 2}}, "emissive", "from 0 to 1"},
    {"BallRadiusHuge", Ball({{"radius", 1e30}}), "radius", "at most 10, found 1e+30"},
    {"SphereOfNoRadius", {{"shape", "sphere"}, {"radius", 0}}, "radius", "above 0 and at most 1000, found 0"},
    {"SphereRadiusHuge", {{"shape", "sphere"}, {"radius", 1e30}}, "radius", "at most 1000, found 1e+30"},
    {"PinRadiusNegative", {{"shape", "pin"}, {"radius", -0.1}}, "radius", "above 0"},
    {"BombRadiusHuge", {{"shape", "bomb"}, {"radius", 1e30}}, "radius", "at most 1000"},
    {"BoxFlat", {{"shape", "box"}, {"size", {1, 0, 1}}}, "size[1]", "above 0"},
    {"DiscTooTall", {{"shape", "disc"}, {"height", 1e9}}, "height", "at most 1000"},
};

class BrokenBallTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBallTest, RefusedNamingTheFileAndField) {
  try {
    Build(GetParam().description);
    FAIL() << "built";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.file(), kFile);
    EXPECT_EQ(e.field(), GetParam().field);
    EXPECT_THAT(e.problem(), testing::HasSubstr(GetParam().problem));
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, BrokenBallTest, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.name); });

// The marks that tell a wall's behaviour lie just outside the box's faces, within them, facing out
// (each triangle wound as its normal says, so that none is culled), and are spread across the face.
class WallMarksTest : public testing::TestWithParam<const char*> {};

TEST_P(WallMarksTest, LieOnTheFacesAndFaceOutwards) {
  const glm::vec3 half(1.0f, 0.5f, 0.15f);
  const engine::MeshData m = Build({{"shape", "roundedBox"},
                                    {"size", {2, 1, 0.3}},
                                    {"color", "#ff0000"},
                                    {"marks", GetParam()},
                                    {"markColor", "#ffffff"}});
  int markTriangles = 0;
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const engine::MeshVertex& a = m.vertices[m.indices[i]];
    const engine::MeshVertex& b = m.vertices[m.indices[i + 1]];
    const engine::MeshVertex& c = m.vertices[m.indices[i + 2]];
    if (a.color != kWhite) continue;
    ++markTriangles;
    const glm::vec3 wound = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(wound) < 1e-8f) continue;  // the sliver seams of a round part draw nothing
    EXPECT_GT(glm::dot(wound, a.normal), 0.0f) << "a mark turned inwards at " << a.position.x << ", " << a.position.y;
    for (const engine::MeshVertex* v : {&a, &b, &c}) {
      // (A turning wall's hub stands a little above its top and wider than the wall.)
      EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(v->position), half + glm::vec3(0.01f, 0.07f, 0.06f))));
      lo = glm::min(lo, v->position);
      hi = glm::max(hi, v->position);
    }
  }
  EXPECT_GT(markTriangles, 0);
  EXPECT_GT(hi.x - lo.x, 1.0f) << "marks bunched along the wall";
  EXPECT_LT(lo.y, -0.05f) << "no mark below the middle";
  EXPECT_GT(hi.y, 0.05f) << "no mark above the middle";
}

INSTANTIATE_TEST_SUITE_P(Kinds, WallMarksTest, testing::Values("slide", "rise", "turn", "band"));

TEST(WallMarks, UnknownKindIsRefusedNamingTheField) {
  try {
    Build({{"shape", "roundedBox"}, {"marks", "wobble"}});
    FAIL() << "built";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.field(), "marks");
    EXPECT_THAT(e.problem(), testing::HasSubstr("band, rise, slide, turn"));
  }
}

}  // namespace
