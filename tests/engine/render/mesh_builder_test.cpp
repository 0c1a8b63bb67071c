// Mesh and material files read by the engine, no GL needed: a shape or a set of box marks that a
// game registers is built by its name, an unknown one is refused naming the field and the names
// there are, and a material's boards pattern is read or refused by the field at fault.
#include "engine/data/data_error.h"
#include "engine/render/mesh_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// The name BuildMesh is told its description came from. The JSON is handed over in memory, so the
// name matters only in errors, where UnknownNameTest expects it back from DataError::file().
constexpr const char* kFile = "meshes/test.json";

// A registered shape is made by its function, which reads its own fields and sees the fields all
// shapes have already read.
TEST(MeshShapes, ARegisteredShapeIsBuiltByName) {
  // The function gets a reader over the description and the mesh to add to. Length gives 1 when
  // "side" is absent, so the test passes 2 to tell a value that was read from the default.
  engine::RegisterMeshShape("testTile", [](const engine::MeshReader& in, engine::MeshData& m) {
    const float side = in.Length("side", 1.0f);
    engine::Box(m, glm::vec3(0.0f), glm::vec3(side, 0.1f, side), in.BaseColour());
  });
  // The function above never touches "gloss" or "castShadows", so finding them in the result shows
  // that BuildMesh itself reads them for a registered shape.
  const engine::MeshData m =
      engine::BuildMesh({{"shape", "testTile"}, {"side", 2}, {"gloss", 0.5}, {"castShadows", false}}, kFile);
  // Six faces of four corners each, 24 in all: the faces share no vertices, or a box would need
  // only 8.
  EXPECT_EQ(m.vertices.size(), 24u);
  EXPECT_FLOAT_EQ(m.gloss, 0.5f);
  EXPECT_FALSE(m.castShadows);
  // The box runs from 0 to side along x, so starting the search at 0 loses nothing and the largest
  // x is the side, 2.
  float far = 0.0f;
  for (const engine::MeshVertex& v : m.vertices) far = std::max(far, v.position.x);
  EXPECT_FLOAT_EQ(far, 2.0f);
  try {
    // A negative length must be refused even when a registered function does the reading, and the
    // error must name that function's own field.
    engine::BuildMesh({{"shape", "testTile"}, {"side", -1}}, kFile);
    FAIL() << "built";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.field(), "side");
  }
}

TEST(MeshShapes, RegisteredMarksAreDrawnOnTheBox) {
  glm::vec3 seen(0.0f);
  engine::RegisterBoxMarks("testDots", [&](engine::MeshData& m, glm::vec3 size, glm::vec3 offset, glm::vec4 color) {
    seen = size;
    // One cube 0.2 wide around the offset, which adds exactly 24 vertices for the count below.
    engine::Box(m, offset - glm::vec3(0.1f), offset + glm::vec3(0.1f), color);
  });
  // The same box without marks is the baseline, so the test needn't know how many vertices a
  // rounded box has.
  const engine::MeshData plain = engine::BuildMesh({{"shape", "roundedBox"}, {"size", {2, 1, 0.3}}}, kFile);
  const engine::MeshData marked = engine::BuildMesh(
      {{"shape", "roundedBox"}, {"size", {2, 1, 0.3}}, {"marks", "testDots"}, {"markColor", "#ff0000"}}, kFile);
  EXPECT_EQ(seen, glm::vec3(2, 1, 0.3f));
  // This stops the test on a wrong count, so back() below is never called on an empty list. The
  // last vertex must then be one of the marks', which have to be added after the box's own:
  // #ff0000 with no alpha reads as (1, 0, 0, 1).
  ASSERT_EQ(marked.vertices.size(), plain.vertices.size() + 24);
  EXPECT_EQ(marked.vertices.back().color, glm::vec4(1, 0, 0, 1));
}

// A description that must be refused, the field the error must name and a fragment of its message.
// Two rows may share a description to check two parts of one message, as Marks and MarksListed do.
struct UnknownCase {
  const char* name;
  json description;
  std::string field;
  std::string problem;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// UnknownCase. Failures then show the case's name rather than a dump of the struct.
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class UnknownNameTest : public testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownNameTest, IsRefusedNamingTheField) {
  // Registered here so that MarksListed finds testDots among the known names even when this test
  // runs alone.
  engine::RegisterBoxMarks("testDots", [](engine::MeshData&, glm::vec3, glm::vec3, glm::vec4) {});
  try {
    engine::BuildMesh(GetParam().description, kFile);
    FAIL() << "built";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.file(), kFile);
    EXPECT_EQ(e.field(), GetParam().field);
    EXPECT_THAT(e.problem(), testing::HasSubstr(GetParam().problem));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnknownNameTest,
    testing::Values(
        UnknownCase{"Shape", {{"shape", "teapot"}}, "shape", "unknown shape 'teapot'"},
        UnknownCase{"NoShape", {{"size", 1}}, "shape", "needs a \"shape\""},
        UnknownCase{"Marks", {{"shape", "roundedBox"}, {"marks", "wobble"}}, "marks", "unknown marks 'wobble' ("},
        UnknownCase{"MarksListed", {{"shape", "roundedBox"}, {"marks", "wobble"}}, "marks", "testDots"},
        UnknownCase{"MarksNotAName", {{"shape", "roundedBox"}, {"marks", 2}}, "marks", "named by a string"}),
    [](const testing::TestParamInfo<UnknownCase>& p) { return std::string(p.param.name); });

// Material files: a colour, a glow and the one pattern with its fields; anything else is refused
// by name.
struct MaterialCase {
  const char* name;
  json description;
  std::string field;    // empty: read
  std::string problem;  // a fragment of the message
};

void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.name; }

class MaterialTest : public testing::TestWithParam<MaterialCase> {};

// Three numbers in rising order, the form a border must have: the rows below refuse two numbers,
// and 5.56 before 5.36. A brace list of numbers becomes a JSON array, while a list of pairs that
// start with a string becomes an object.
const json kBorder = {5.36, 5.56, 6.0};

TEST_P(MaterialTest, IsReadOrRefusedNamingTheField) {
  const MaterialCase& c = GetParam();
  try {
    const engine::MaterialData m = engine::ReadMaterial(c.description, "materials/test.json");
    // Reached only when nothing was thrown, so a row that names a field fails here. The other way
    // round, an unexpected refusal is caught by the field comparison in the handler, as an empty
    // problem matches every message.
    EXPECT_TRUE(c.field.empty()) << "read";
    EXPECT_EQ(m.boards, c.description.contains("pattern"));
    if (m.boards) {
      // The fallbacks are the defaults the reader must apply: BoardsOfDefaultPlanks expects 0.25
      // and 1.5, while Boards expects its own 0.3 and 2.
      EXPECT_FLOAT_EQ(m.board.plank, c.description.value("plank", 0.25f));
      EXPECT_FLOAT_EQ(m.board.guide, c.description.value("guide", 1.5f));
      EXPECT_EQ(m.board.border, glm::vec3(5.36f, 5.56f, 6.0f));
    }
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.file(), "materials/test.json");
    EXPECT_EQ(e.field(), c.field);
    EXPECT_THAT(e.problem(), testing::HasSubstr(c.problem));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Materials, MaterialTest,
    testing::Values(
        MaterialCase{"Boards",
                     {{"color", "#155c33"}, {"pattern", "boards"}, {"plank", 0.3}, {"guide", 2}, {"border", kBorder}},
                     "",
                     ""},
        MaterialCase{"BoardsOfDefaultPlanks", {{"pattern", "boards"}, {"border", kBorder}}, "", ""},
        MaterialCase{"Plain", {{"color", "#155c33"}, {"emissive", 0.5}}, "", ""},
        MaterialCase{"BoardsWithoutBorder", {{"pattern", "boards"}}, "border", "needs a \"border\""},
        MaterialCase{"BorderFalling", {{"pattern", "boards"}, {"border", {5.56, 5.36, 6.0}}}, "border", "must rise"},
        MaterialCase{"BorderOfTwo", {{"pattern", "boards"}, {"border", {5.36, 5.56}}}, "border", "3 numbers"},
        MaterialCase{"PlankOfNoWidth", {{"pattern", "boards"}, {"border", kBorder}, {"plank", 0}}, "plank", "above 0"},
        MaterialCase{"BoardFieldWithoutPattern", {{"guide", 1.5}}, "guide", "has no \"pattern\""},
        MaterialCase{"PatternAPath", {{"pattern", "../../etc"}}, "pattern", "unknown pattern \"../../etc\""},
        MaterialCase{"PatternNotAName", {{"pattern", 1}}, "pattern", "unknown pattern 1"},
        MaterialCase{"UnknownField", {{"colour", "#ffffff"}}, "colour", "not a field of a material"},
        MaterialCase{"GlowBeyondOne", {{"emissive", 7}}, "emissive", "from 0 to 1"},
        MaterialCase{"ColourUnreadable", {{"color", "green"}}, "color", "expected a colour"}),
    [](const testing::TestParamInfo<MaterialCase>& p) { return std::string(p.param.name); });

}  // namespace
