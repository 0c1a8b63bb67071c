// Transforms: local and world pose of nested objects, re-parenting, and the Euler convention.
#include "engine/core/engine.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::GameObject;

// Checks the pose arithmetic of nested transforms, the effect of re-parenting and the order in
// which Euler angles apply. The fixture puts a parent into a scene with an offset, a quarter turn
// and a scale, so a step that is left out or done in the wrong order shows in the result.
// Positions, scales and rotations are compared through the two Near overloads within this
// tolerance, since the trigonometry is not exact.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b) {
  if (glm::length(a - b) <= kTol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Same rotation: q and -q are the same.
::testing::AssertionResult Near(const glm::quat& a, const glm::quat& b) {
  if (std::abs(glm::dot(a, b)) >= 1 - kTol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ (dot " << glm::dot(a, b) << ")";
}

// angleAxis expects radians, while the tests are written in degrees.
glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// Gives each test the same parent: a local point is doubled, turned 90 degrees about y, then moved
// by (1, 0, 0).
class TransformTest : public testing::Test {
 protected:
  TransformTest() {
    engine_.SetScene(std::make_unique<engine::Scene>("t"));
    parent_ = scene().CreateObject("parent");
    parent_->transform().SetLocalPosition({1, 0, 0});
    parent_->transform().SetLocalRotation(AboutY(90));
    parent_->transform().SetLocalScale(glm::vec3(2));
  }
  engine::Scene& scene() { return *engine_.scene(); }

  engine::Engine engine_;
  // Owned by the scene inside engine_, so it is valid for as long as the fixture keeps that scene.
  GameObject* parent_ = nullptr;
};

TEST_F(TransformTest, NestedWorldPose) {
  GameObject* child = scene().CreateObject("child", &parent_->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  child->transform().SetLocalRotation(AboutY(45));
  GameObject* grandchild = scene().CreateObject("grandchild", &child->transform());
  // The turns about y leave this offset alone and the parent's scale doubles it, so the grandchild
  // sits 2 above the child, at (3, 2, 0).
  grandchild->transform().SetLocalPosition({0, 1, 0});

  // 90 degrees about y turns +z into +x; the parent's scale doubles the offset.
  EXPECT_TRUE(Near(child->transform().position(), {3, 0, 0}));
  EXPECT_TRUE(Near(child->transform().rotation(), AboutY(135)));
  EXPECT_TRUE(Near(child->transform().lossyScale(), glm::vec3(2)));
  EXPECT_TRUE(Near(grandchild->transform().position(), {3, 2, 0}));
  EXPECT_TRUE(Near(child->transform().forward(), AboutY(135) * glm::vec3(0, 0, 1)));

  // Moving an ancestor moves the descendants.
  parent_->transform().SetLocalPosition({1, 5, 0});
  EXPECT_TRUE(Near(grandchild->transform().position(), {3, 7, 0}));
}

// The child itself is not touched, yet its version must rise, or code that compares versions would
// miss a move made higher up.
TEST_F(TransformTest, AncestorChangesBumpTheWorldVersion) {
  GameObject* child = scene().CreateObject("child", &parent_->transform());
  const uint64_t before = child->transform().worldVersion();
  parent_->transform().SetLocalRotation(AboutY(10));
  EXPECT_GT(child->transform().worldVersion(), before);
}

TEST_F(TransformTest, WorldSettersAndPointConversionsUnderAParent) {
  GameObject* child = scene().CreateObject("child", &parent_->transform());
  engine::Transform& t = child->transform();
  t.SetPositionAndRotation({4, 5, 6}, AboutY(30));
  EXPECT_TRUE(Near(t.position(), {4, 5, 6}));
  EXPECT_TRUE(Near(t.rotation(), AboutY(30)));
  // The parent is already turned by 90 degrees, so a world angle of 30 needs a local one of 30 -
  // 90 = -60.
  EXPECT_TRUE(Near(t.localRotation(), AboutY(-60)));

  const glm::vec3 p(0.5f, -2, 7);
  EXPECT_TRUE(Near(t.InverseTransformPoint(t.TransformPoint(p)), p));
  // (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved to (3, 0, 0).
  EXPECT_TRUE(Near(parent_->transform().TransformPoint({0, 0, 1}), {3, 0, 0}));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalValues) {
  for (bool keepWorld : {true, false}) {
    SCOPED_TRACE(keepWorld ? "keeping the world pose" : "keeping the local values");
    GameObject* o = scene().CreateObject("o");
    engine::Transform& t = o->transform();
    t.SetLocalPosition({3, 4, 5});
    t.SetLocalRotation(AboutY(30));
    t.SetLocalScale({1, 2, 3});

    // Keeping the world pose means new local values, for example a local scale of (0.5, 1, 1.5)
    // under the parent's 2. That works out exactly because the parent scales evenly. Otherwise the
    // local values stay and the object jumps, here to (11, 8, -6).
    t.SetParent(&parent_->transform(), keepWorld);
    EXPECT_EQ(t.parent(), &parent_->transform());
    if (keepWorld) {
      EXPECT_TRUE(Near(t.position(), {3, 4, 5}));
      EXPECT_TRUE(Near(t.rotation(), AboutY(30)));
      EXPECT_TRUE(Near(t.lossyScale(), {1, 2, 3}));
    } else {
      EXPECT_TRUE(Near(t.localPosition(), {3, 4, 5}));
      EXPECT_TRUE(Near(t.localRotation(), AboutY(30)));
      EXPECT_TRUE(Near(t.localScale(), {1, 2, 3}));
    }
    const glm::vec3 world = t.position();
    // Called without the second argument, it keeps the world position in both rounds.
    t.SetParent(nullptr);
    EXPECT_EQ(t.parent(), nullptr);
    EXPECT_TRUE(Near(t.position(), world));
    // A detached object joins the end of the scene's root list.
    EXPECT_EQ(scene().roots().back().get(), o);
    // Removed at once so that the second round starts with the parent alone.
    engine::DestroyImmediate(o);
  }
}

TEST_F(TransformTest, SetParentRefusesToMakeALoop) {
  GameObject* child = scene().CreateObject("child", &parent_->transform());
  GameObject* grandchild = scene().CreateObject("grandchild", &child->transform());
  // Both a descendant and the object itself are refused as a parent. The checks below show that
  // the throw comes before a link has changed.
  EXPECT_THROW(parent_->transform().SetParent(&grandchild->transform()), std::logic_error);
  EXPECT_THROW(parent_->transform().SetParent(&parent_->transform()), std::logic_error);
  EXPECT_EQ(parent_->transform().parent(), nullptr);
  EXPECT_EQ(grandchild->transform().parent(), &child->transform());
  EXPECT_EQ(scene().objectCount(), 3u);
}

TEST_F(TransformTest, SiblingOrderFollowsCreationAndReparenting) {
  GameObject* a = scene().CreateObject("a", &parent_->transform());
  GameObject* b = scene().CreateObject("b", &parent_->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  // Leaving and coming back puts a behind b: the old place among the siblings is not remembered.
  a->transform().SetParent(nullptr);
  a->transform().SetParent(&parent_->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 0);
  EXPECT_EQ(&parent_->transform().GetChild(1), &a->transform());
}

// Euler angles in degrees, applied about z, then x, then y.
TEST(EulerAngles, AppliedAboutZThenXThenY) {
  struct Case {
    glm::vec3 degrees, in, out;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // z first: x goes to y, then x=90 takes y to z. (x first would leave x alone, then z: y.)
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      // x before y: z goes to -y under x, which y leaves alone.
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  // A transform works without a scene or an engine. One object serves for the whole table, because
  // each call replaces the rotation and does not add to it.
  engine::GameObject o("o");
  for (const Case& c : cases) {
    o.transform().SetLocalEulerAngles(c.degrees);
    EXPECT_TRUE(Near(o.transform().rotation() * c.in, c.out))
        << "euler (" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")";
  }
}

}  // namespace
