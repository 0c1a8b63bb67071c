// Resource paths and where they lead inside the content folder.
#include "content_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace data_test {
namespace {

using engine::Resources;
using testing::HasSubstr;

TEST(ResourcePaths, AcceptedPaths) {
  for (const char* path : {"Obstacles/Wall_Move", "meshes/ball_001.json", "a", "levels/003", "x.y/z", "Pin 1"}) {
    // CheckPath is static and needs no content folder. It answers with an empty string for a good
    // path and with the reason otherwise, so a failure here prints that reason.
    EXPECT_EQ(Resources::CheckPath(path), "") << path;
  }
}

TEST(ResourcePaths, RefusedPathsSayWhy) {
  struct Case {
    // The path is a std::string because one case holds a NUL in the middle; built with its length
    // of 3 it keeps all of "a\0b", where a C string would end after "a".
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
    // PrintToString escapes the tab and the NUL, so a failing case can be told from the others in
    // the output.
    EXPECT_THAT(Resources::CheckPath(c.path), HasSubstr(c.problem)) << testing::PrintToString(c.path);
  }
}

class ResourcesTest : public ContentTest {};

TEST_F(ResourcesTest, PathsMapIntoTheContentFolder) {
  const auto& root = resources_.contentRoot();
  EXPECT_EQ(resources_.TemplateFile("Obstacles/Wall_Move"), root / "templates" / "Obstacles" / "Wall_Move.json");
  EXPECT_EQ(resources_.SceneFile("game"), root / "scenes" / "game.json");
  EXPECT_EQ(resources_.AssetFile("meshes/ball.json"), root / "meshes" / "ball.json");
  // The shown name starts at content/ and leaves out the scratch folder, whose name differs on
  // each run.
  EXPECT_EQ(resources_.ShownName(resources_.TemplateFile("Obstacles/Wall_Move")),
            "content/templates/Obstacles/Wall_Move.json");
  EXPECT_TRUE(resources_.AssetExists("meshes/ball.json"));
  EXPECT_TRUE(resources_.TemplateExists("Part"));
  // The ball is there as an asset, but template names are looked up under templates/, so it does
  // not count as one.
  EXPECT_FALSE(resources_.TemplateExists("meshes/ball"));
  // A path that breaks the rules is simply not there for TemplateExists, while the functions below
  // that return a file throw for it.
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

}  // namespace
}  // namespace data_test
