// Values a collider or a body cannot be made from are refused where the file is read, naming the
// file, the object and the field: a hull of no points would otherwise crash Bullet's continuous
// collision at the first fast ball, and a zero or negative mass or radius gives a body that cannot
// collide.
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/physics/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace physics_test {
namespace {

using testing::HasSubstr;

// One refused case. The name also becomes part of the generated test's name, so it must be unique
// and hold only letters, digits and underscores.
struct Values {
  const char* name;
  std::string component;  // one component entry
  std::string field;      // as the message must name it
  // Matched as a substring, so it may be just the telling part of the message.
  std::string problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Values. Without it, a failing case would be printed as raw bytes.
void PrintTo(const Values& v, std::ostream* os) { *os << v.name; }

// A triangular prism, as the wedge obstacles use.
constexpr const char* kPrism = R"([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [0, 1, 1]])";

// The points go in as raw JSON text, so a case can hold a number such as 1e39 that no float could
// carry.
std::string Hull(const std::string& points) { return R"({"type": "ConvexCollider", "points": )" + points + "}"; }

// The coordinates cycle with periods 7, 5 and 3, so positions repeat after 105 points: point 105
// is [0, 0, 0] again, like point 0. A list of 257 therefore has only 105 different positions, yet
// the refusal is expected to count all 257 entries.
std::string ManyPoints(int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    text +=
        (i ? ", [" : "[") + std::to_string(i % 7) + ", " + std::to_string(i % 5) + ", " + std::to_string(i % 3) + "]";
  }
  return text + "]";
}

// Cases sit just past a limit where they can: 3 points, 257 points, a mass of 0. The repeated
// point and the line have four entries each, enough to pass the count, so flatness has to be what
// refuses them. 1e39 is a valid double but exceeds the largest float, about 3.4e38.
const Values kRefused[] = {
    {"HullWithoutPoints", R"({"type": "ConvexCollider"})", "ConvexCollider.points", "at least 4 points, found 0"},
    {"HullWithEmptyPoints", Hull("[]"), "ConvexCollider.points", "at least 4 points, found 0"},
    {"HullOfThreePoints", Hull("[[0, 0, 0], [1, 0, 0], [0, 1, 0]]"), "ConvexCollider.points",
     "at least 4 points, found 3"},
    {"HullOfOnePointRepeated", Hull("[[1, 1, 1], [1, 1, 1], [1, 1, 1], [1, 1, 1]]"), "ConvexCollider.points",
     "in one plane"},
    {"HullOnALine", Hull("[[0, 0, 0], [1, 0, 0], [2, 0, 0], [3, 0, 0]]"), "ConvexCollider.points", "in one plane"},
    {"HullInAPlane", Hull("[[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0], [0.5, 0.5, 0]]"), "ConvexCollider.points",
     "in one plane"},
    {"HullOfTooManyPoints", Hull(ManyPoints(257)), "ConvexCollider.points", "at most 256 points, found 257"},
    {"HullPointBeyondFloat", Hull("[[0, 0, 0], [1, 0, 0], [0, 1e39, 0], [0, 0, 1]]"), "ConvexCollider.points[2]",
     "out of range"},
    {"MassZero", R"({"type": "Rigidbody", "mass": 0})", "Rigidbody.mass", "must be above 0"},
    {"MassNegative", R"({"type": "Rigidbody", "mass": -2.5})", "Rigidbody.mass", "must be above 0"},
    {"MassBeyondFloat", R"({"type": "Rigidbody", "mass": 1e39})", "Rigidbody.mass", "out of range"},
    {"SphereRadiusZero", R"({"type": "SphereCollider", "radius": 0})", "SphereCollider.radius", "must be above 0"},
    {"SphereRadiusNegative", R"({"type": "SphereCollider", "radius": -0.5})", "SphereCollider.radius",
     "must be above 0"},
    {"CapsuleRadiusZero", R"({"type": "CapsuleCollider", "radius": 0})", "CapsuleCollider.radius", "must be above 0"},
    {"CapsuleHeightNegative", R"({"type": "CapsuleCollider", "height": -1})", "CapsuleCollider.height",
     "must not be below 0"},
    {"CylinderRadiusNegative", R"({"type": "CylinderCollider", "radius": -1})", "CylinderCollider.radius",
     "must be above 0"},
    {"CylinderHeightZero", R"({"type": "CylinderCollider", "height": 0})", "CylinderCollider.height",
     "must be above 0"},
    {"BoxFlat", R"({"type": "BoxCollider", "size": [1, 0, 1]})", "BoxCollider.size", "must be above 0 on every axis"},
    {"BoxNegative", R"({"type": "BoxCollider", "size": [1, 1, -1]})", "BoxCollider.size",
     "must be above 0 on every axis"},
};

class ColliderValuesTest : public testing::TestWithParam<Values> {
 protected:
  // Runs once per test suite, and this fixture serves two, the parameterized one and the plain
  // one, so the types can be registered twice in one process.
  static void SetUpTestSuite() { engine::RegisterPhysicsTypes(); }

  // Builds Lane/Wall of case.json with `component` on the wall.
  void Build(const std::string& component) {
    const auto nodes = nlohmann::json::parse(R"([{"name": "Lane", "children": [{"name": "Wall", "components": [)" +
                                             component + "]}]}]");
    // The JSON is already parsed here; the file name is passed along so that the error can quote
    // it.
    engine::BuildObjects(nodes, "case.json", resources_);
  }

  engine::Resources resources_{"content"};
};

TEST_P(ColliderValuesTest, IsRefusedNamingTheField) {
  const Values& v = GetParam();
  try {
    Build(v.component);
    // Reached only if nothing was thrown. An exception of another type is not caught below and
    // fails the test as well.
    FAIL() << "built without complaint";
  } catch (const engine::DataError& e) {
    // The closing quote makes the field match exactly: 'ConvexCollider.points' would not accept
    // 'ConvexCollider.points[2]'.
    EXPECT_THAT(e.what(), HasSubstr("case.json: object 'Lane/Wall': field '" + v.field + "'"));
    EXPECT_THAT(e.what(), HasSubstr(v.problem));
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, ColliderValuesTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Values>& i) { return std::string(i.param.name); });

// The accepted side of the same limits: 256 points, and a capsule of height 0, which a cylinder
// may not have.
TEST_F(ColliderValuesTest, SoundShapesAndBodiesAreBuilt) {
  // Each element must already be a std::string, since the loop deduces a single type from the
  // braced list.
  for (const std::string& component :
       {Hull(kPrism), Hull(ManyPoints(256)), std::string(R"({"type": "Rigidbody", "mass": 0.001})"),
        std::string(R"({"type": "CapsuleCollider", "radius": 0.5, "height": 0})"),
        std::string(R"({"type": "BoxCollider", "size": [0.01, 2, 3]})")}) {
    SCOPED_TRACE(component);
    EXPECT_NO_THROW(Build(component));
  }
}

}  // namespace
}  // namespace physics_test
