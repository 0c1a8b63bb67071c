// How wide the game camera looks on screens of every shape: a view composed for one shape keeps
// its sides on narrower screens, and a level's width and height, when given, are always in view;
// and where a point of the world shows on the screen.
#include "engine/core/scene.h"
#include "engine/render/render_types.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>

namespace {

// tan(half the horizontal field of view) the camera shows on a screen of `aspect`.
float HalfWidthTan(const engine::Camera& camera, float aspect) {
  return std::tan(glm::radians(camera.VerticalFieldOfView(aspect)) * 0.5f) * aspect;
}

struct ShapeCase {
  const char* name;
  float fitAspect;
  float minHalfHeightTan;
  float minHalfWidthTan;
  float aspect;
  float expectedVertical;  // degrees
};

class CameraShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(CameraShapeTest, VerticalFieldOfView) {
  engine::Camera camera;
  camera.fieldOfView = 50.0f;
  camera.fitAspect = GetParam().fitAspect;
  camera.minHalfHeightTan = GetParam().minHalfHeightTan;
  camera.minHalfWidthTan = GetParam().minHalfWidthTan;
  EXPECT_NEAR(camera.VerticalFieldOfView(GetParam().aspect), GetParam().expectedVertical, 0.05f);
}

// At 9:16 a 50 degree view shows tan(h/2) = 0.2623 across. A level height of 0.6 is a 61.93
// degree view at the composed shape and wider, and widens with the view on narrower screens.
INSTANTIATE_TEST_SUITE_P(Shapes, CameraShapeTest,
                         testing::Values(ShapeCase{"NoFitTablet", 0.0f, 0.0f, 0.0f, 0.75f, 50.0f},
                                         ShapeCase{"NoFitTallPhone", 0.0f, 0.0f, 0.0f, 9.0f / 21.0f, 50.0f},
                                         ShapeCase{"FitAtItsOwnShape", 0.5625f, 0.0f, 0.0f, 0.5625f, 50.0f},
                                         ShapeCase{"WiderScreenKeepsTheView", 0.5625f, 0.0f, 0.0f, 0.75f, 50.0f},
                                         ShapeCase{"TallPhoneWidens", 0.5625f, 0.0f, 0.0f, 9.0f / 21.0f, 62.94f},
                                         ShapeCase{"LevelWidthRules", 0.5625f, 0.0f, 0.375f, 0.5625f, 67.4f},
                                         ShapeCase{"LevelWidthNarrowerThanTheView", 0.5625f, 0.0f, 0.1f, 0.75f, 50.0f},
                                         ShapeCase{"LevelHeightRules", 0.5625f, 0.6f, 0.0f, 0.5625f, 61.93f},
                                         ShapeCase{"LevelHeightOnAWiderScreen", 0.5625f, 0.6f, 0.0f, 0.75f, 61.93f},
                                         ShapeCase{"LevelHeightWidensOnATallPhone", 0.5625f, 0.6f, 0.0f, 9.0f / 21.0f,
                                                   76.44f},
                                         ShapeCase{"LevelHeightBelowTheView", 0.5625f, 0.3f, 0.0f, 0.5625f, 50.0f},
                                         ShapeCase{"LevelWidthOverLevelHeight", 0.5625f, 0.6f, 0.375f, 0.5625f, 67.4f},
                                         ShapeCase{"BrokenAspect", 0.5625f, 0.6f, 0.375f, 0.0f, 50.0f}),
                         [](const testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

TEST(CameraShape, NarrowerScreensShowAtLeastTheComposedWidth) {
  engine::Camera camera;
  camera.fitAspect = 0.5625f;
  camera.minHalfWidthTan = 0.3f;
  for (float aspect : {0.75f, 0.5625f, 0.5f, 9.0f / 21.0f, 0.4f}) {
    EXPECT_GE(HalfWidthTan(camera, aspect), 0.3f - 1e-5f) << aspect;
    EXPECT_GE(HalfWidthTan(camera, aspect), std::tan(glm::radians(25.0f)) * std::min(aspect, 0.5625f) - 1e-5f)
        << aspect;
  }
}

// A camera at the origin looking along +z, 50 degrees from the bottom to the top of a 9:16 screen.
TEST(CameraShape, ViewportPointIsAFractionOfTheScreenFromItsBottomLeft) {
  engine::Scene scene("camera");
  engine::Camera& camera = *scene.CreateObject("Camera")->AddComponent<engine::Camera>();
  const float aspect = 0.5625f, up = std::tan(glm::radians(25.0f)), across = up * aspect;
  struct Case {
    glm::vec3 world;
    glm::vec3 expected;
  };
  for (const Case& c : {Case{{0, 0, 10}, {0.5f, 0.5f, 10}}, Case{{0, 10 * up, 10}, {0.5f, 1.0f, 10}},
                        Case{{0, -5 * up, 10}, {0.5f, 0.25f, 10}}, Case{{-10 * across, 0, 10}, {0.0f, 0.5f, 10}},
                        Case{{5 * across, 2 * up, 20}, {0.625f, 0.55f, 20}}}) {
    const glm::vec3 at = camera.ViewportPoint(c.world, aspect);
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f) << c.world.x << " " << c.world.y << " " << c.world.z;
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f) << c.world.x << " " << c.world.y << " " << c.world.z;
    EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
  }
  EXPECT_LT(camera.ViewportPoint({0, 0, -3}, aspect).z, 0.0f) << "behind the camera";
}

}  // namespace
