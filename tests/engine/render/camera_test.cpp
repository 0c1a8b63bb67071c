// How wide the game camera looks on screens of every shape: a view composed for one shape keeps
// its sides on narrower screens, and a level's width, when given, is always in view.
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
  float minHalfWidthTan;
  float aspect;
  float expectedVertical;  // degrees
};

class CameraShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(CameraShapeTest, VerticalFieldOfView) {
  engine::Camera camera;
  camera.fieldOfView = 50.0f;
  camera.fitAspect = GetParam().fitAspect;
  camera.minHalfWidthTan = GetParam().minHalfWidthTan;
  EXPECT_NEAR(camera.VerticalFieldOfView(GetParam().aspect), GetParam().expectedVertical, 0.05f);
}

// At 9:16 a 50 degree view shows tan(h/2) = 0.2623 across.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CameraShapeTest,
    testing::Values(ShapeCase{"NoFitTablet", 0.0f, 0.0f, 0.75f, 50.0f}, ShapeCase{"NoFitTallPhone", 0.0f, 0.0f, 9.0f / 21.0f, 50.0f},
                    ShapeCase{"FitAtItsOwnShape", 0.5625f, 0.0f, 0.5625f, 50.0f},
                    ShapeCase{"WiderScreenKeepsTheView", 0.5625f, 0.0f, 0.75f, 50.0f},
                    ShapeCase{"TallPhoneWidens", 0.5625f, 0.0f, 9.0f / 21.0f, 62.94f},
                    ShapeCase{"LevelWidthRules", 0.5625f, 0.375f, 0.5625f, 67.4f},
                    ShapeCase{"LevelWidthNarrowerThanTheView", 0.5625f, 0.1f, 0.75f, 50.0f},
                    ShapeCase{"BrokenAspect", 0.5625f, 0.375f, 0.0f, 50.0f}),
    [](const testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

TEST(CameraShape, NarrowerScreensShowAtLeastTheComposedWidth) {
  engine::Camera camera;
  camera.fitAspect = 0.5625f;
  camera.minHalfWidthTan = 0.3f;
  for (float aspect : {0.75f, 0.5625f, 0.5f, 9.0f / 21.0f, 0.4f}) {
    EXPECT_GE(HalfWidthTan(camera, aspect), 0.3f - 1e-5f) << aspect;
    EXPECT_GE(HalfWidthTan(camera, aspect), std::tan(glm::radians(25.0f)) * std::min(aspect, 0.5625f) - 1e-5f) << aspect;
  }
}

}  // namespace
