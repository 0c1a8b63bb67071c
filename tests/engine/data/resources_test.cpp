// Resource paths and where they lead inside the content folder.
#include "content_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace data_test {
namespace {

using engine::Resources;
using testing::HasSubstr;

// CheckPath answers with the problem text, so an empty string means the path is accepted. A dot
// inside a longer part, as in "x.y/z", is fine, as are spaces and parts made of digits.
TEST(ResourcePaths, AcceptedPaths) {
  for (const char* path : {"Obstacles/Wall_Move", "meshes/ball_001.json", "a", "levels/003", "x.y/z", "Pin 1"}) {
    EXPECT_EQ(Resources::CheckPath(path), "") << path;
  }
}

TEST(ResourcePaths, RefusedPathsSayWhy) {
  struct Case {
    // Held as std::string because one case has a zero byte inside. Built from the literal without
    // its length of 3, that path would end at the zero and become "a", which is an accepted path.
    std::string path, problem;
  };
  const Case cases[] = {
      {"", "an empty resource path"},
      {"/abs/path", "must be relative"},
      {"/", "must be relative"},
      {"C:/Games/Pin", "must be relative"},
      {"a\\b", "must use '/'"},
      {"a//b", "has an empty part"},
      {"a/", "has an empty part"},
      {"./a", "must not contain '.' or '..'"},
      {"a/./b", "must not contain '.' or '..'"},
      {"a/..", "must not contain '.' or '..'"},
      {"../content/a", "must not contain '.' or '..'"},
      {std::string("a\tb"), "contains a control character"},
      {std::string("a\0b", 3), "contains a control character"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so a failing tab or zero-byte case can still be
    // read in the test output.
    EXPECT_THAT(Resources::CheckPath(c.path), HasSubstr(c.problem)) << testing::PrintToString(c.path);
  }
}

class ResourcesTest : public ContentTest {};

// Template and scene names get their folder and ".json" added, while an asset path is used as
// written, extension included. For a path that breaks the rules, TemplateExists answers false
// where the functions that return a file throw DataError.
TEST_F(ResourcesTest, PathsMapIntoTheContentFolder) {
  const auto& root = resources_.contentRoot();
  EXPECT_EQ(resources_.TemplateFile("Obstacles/Wall_Move"), root / "templates" / "Obstacles" / "Wall_Move.json");
  EXPECT_EQ(resources_.SceneFile("game"), root / "scenes" / "game.json");
  EXPECT_EQ(resources_.AssetFile("meshes/ball.json"), root / "meshes" / "ball.json");
  EXPECT_EQ(resources_.ShownName(resources_.TemplateFile("Obstacles/Wall_Move")),
            "content/templates/Obstacles/Wall_Move.json");
  EXPECT_TRUE(resources_.AssetExists("meshes/ball.json"));
  EXPECT_TRUE(resources_.TemplateExists("Part"));
  // The asset meshes/ball.json does exist, but template names are looked up under templates/.
  EXPECT_FALSE(resources_.TemplateExists("meshes/ball"));
  // Joined to templates/ this would lead back to the real Part.json, so the false comes from the
  // ".." rule and not from a missing file.
  EXPECT_FALSE(resources_.TemplateExists("../content/templates/Part"));
  EXPECT_THROW(resources_.TemplateFile("../x"), engine::DataError);
  EXPECT_THROW(resources_.AssetFile("/etc/passwd"), engine::DataError);
  EXPECT_THROW(resources_.SceneFile("a\\b"), engine::DataError);
}

TEST_F(ResourcesTest, MissingTemplateNamesItsFile) {
  try {
    resources_.LoadTemplate("Obstacles/Nowhere");
    FAIL();
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("content/templates/Obstacles/Nowhere.json"));
    EXPECT_THAT(e.what(), HasSubstr("no template 'Obstacles/Nowhere'"));
  }
}

// The cache keeps a template until it is released; a release makes the next load read the file
// again, and leaves those that hold the old template with a working one.
TEST_F(ResourcesTest, ReleasedTemplateIsReadAgainAndHoldersKeepTheirs) {
  const auto first = resources_.LoadTemplate("Part");
  Write("templates/Part.json", R"({"name": "Changed"})");
  EXPECT_EQ(resources_.LoadTemplate("Part"), first) << "kept: the file is not read again";
  resources_.Release("Part");
  const auto second = resources_.LoadTemplate("Part");
  // The test still holds the first template here, so the new one cannot have been given the same
  // address and the comparison means something.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->prototype().name(), "Changed");
  EXPECT_EQ(first->prototype().name(), "Part");
  EXPECT_EQ(resources_.LoadTemplate("Widget"), resources_.LoadTemplate("Widget"));
  resources_.Release("Nowhere");  // not loaded: nothing happens
  // Releasing a name that is not loaded must not disturb the entries that are.
  EXPECT_EQ(resources_.LoadTemplate("Part"), second);
}

}  // namespace
}  // namespace data_test
