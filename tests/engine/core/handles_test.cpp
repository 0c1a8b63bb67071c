// Ref<T>: the handle game code keeps across frames instead of a raw pointer.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::GameObject;
using engine::Ref;

// Checks when a Ref<T> stops reaching its target and how it reads from then on. The tests create
// objects in the scene that engine_ holds, take Refs to them or to their components, then remove
// the targets through Destroy, DestroyImmediate or a scene switch. Frame() runs the one frame that
// a pending Destroy needs before its targets go. Two empty states are told apart: expired() is
// true once the target has died, and false for a Ref that was never set or was reset.
class Marker : public engine::Component {};

class HandlesTest : public testing::Test {
 protected:
  HandlesTest() { engine_.SetScene(std::make_unique<engine::Scene>("t")); }
  engine::Scene& scene() { return *engine_.scene(); }
  void Frame() { engine_.RunFrame(1.0 / 60); }

  engine::Engine engine_;
};

TEST_F(HandlesTest, NeverSetIsEmptyButNotExpired) {
  Ref<GameObject> none;
  Ref<Marker> null = nullptr;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.expired());
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_FALSE(null);
  EXPECT_FALSE(null.expired());
}

TEST_F(HandlesTest, DestroyEmptiesRefsAtTheEndOfTheFrame) {
  GameObject* parent = scene().CreateObject("parent");
  GameObject* child = scene().CreateObject("child", &parent->transform());
  Ref<GameObject> parentRef = parent;
  Ref<GameObject> childRef = child;
  Ref<Marker> marker = child->AddComponent<Marker>();
  // A Ref to a base class taken from another Ref must die with the same component, so it is
  // checked next to the marker it came from.
  Ref<engine::Component> asComponent = marker;

  engine::Destroy(parent);
  EXPECT_EQ(parentRef.get(), parent) << "still there until the frame ends";
  // Destroying the parent marks its child at once, though both can be reached until the frame
  // ends.
  EXPECT_TRUE(childRef->isDestroying());
  EXPECT_TRUE(marker);

  Frame();
  for (bool set : {static_cast<bool>(parentRef), static_cast<bool>(childRef), static_cast<bool>(marker),
                   static_cast<bool>(asComponent)}) {
    EXPECT_FALSE(set);
  }
  EXPECT_TRUE(parentRef.expired());
  EXPECT_TRUE(childRef.expired());
  EXPECT_TRUE(marker.expired());
  EXPECT_TRUE(asComponent.expired());
  EXPECT_EQ(scene().objectCount(), 0u);

  marker.reset();
  EXPECT_FALSE(marker.expired()) << "a reset Ref reads as never set";
}

TEST_F(HandlesTest, DestroyImmediateEmptiesRefsAtOnce) {
  GameObject* o = scene().CreateObject("o");
  Ref<GameObject> ref = o;
  Ref<Marker> marker = o->AddComponent<Marker>();
  engine::DestroyImmediate(o);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref.expired());
  EXPECT_FALSE(marker);
  EXPECT_TRUE(marker.expired());
  EXPECT_TRUE(scene().roots().empty());
}

TEST_F(HandlesTest, RefsCompareByWhatTheyReach) {
  GameObject* a = scene().CreateObject("a");
  GameObject* b = scene().CreateObject("b");
  Ref<GameObject> a1 = a, a2 = a, toB = b;
  EXPECT_TRUE(a1 == a2);
  EXPECT_TRUE(a1 == a);
  EXPECT_FALSE(a1 == toB);
  engine::DestroyImmediate(a);
  EXPECT_TRUE(a1 == Ref<GameObject>()) << "a dead Ref reads like an empty one";
}

TEST_F(HandlesTest, SceneSwitchEmptiesRefsToTheOldScene) {
  // Only the switch of scenes ends this object: nothing destroys it by name and no frame is run.
  Ref<GameObject> old = scene().CreateObject("old");
  engine_.SetScene(std::make_unique<engine::Scene>("next"));
  EXPECT_FALSE(old);
  EXPECT_TRUE(old.expired());
}

}  // namespace
