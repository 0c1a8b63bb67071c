// Templates: building, saving and loading again, references within a file and across nested
// instances, overrides, and instantiation into the live scene.
#include "content_fixture.h"
#include "engine/core/layers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace data_test {
namespace {

using engine::GameObject;
using testing::ElementsAre;

constexpr float kTol = 1e-4f;

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) <= kTol; }
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) >= 1 - kTol; }

// The path starts below the given object and leaves out its name: "Arm/Hand" here is
// "Machine/Arm/Hand" in a template file. A missing child throws, which fails the test with the
// path in the message instead of dereferencing null.
GameObject& Child(const GameObject& o, std::string_view path) {
  engine::Transform* t = o.transform().Find(path);
  if (!t) throw std::runtime_error("no child " + std::string(path));
  return t->gameObject();
}

class TemplateTest : public ContentTest {};

// Every field kind, placement of every kind, a disabled component, an inactive child, and
// references that point forwards (to objects later in the file).
constexpr const char* kMachine = R"({
  "name": "Machine", "tag": "Player", "layer": "Ball",
  "position": [1, 2, 3], "rotation": [10, 20, 30], "scale": [2, 2, 2],
  "components": [{
    "type": "Gadget", "flag": true, "count": -7, "speed": 2.5, "label": "pin \"one\"",
    "offset": [0.5, -1, 4], "tint": "#ff8800", "mood": "Grumpy", "steps": [3, 1, 2],
    "prize": {"id": "gold", "points": 50, "tint": "#00ff0080"},
    "prizes": [{"id": "a", "points": 1}, {"id": "b", "points": 2}],
    "buddy": "Machine/Arm", "target": "Machine/Arm/Hand",
    "spawn": "Part", "mesh": "meshes/ball.json"
  }],
  "children": [
    {"name": "Arm", "active": false, "position": [0, 1, 0],
     "children": [{"name": "Hand", "components": [{"type": "Target", "enabled": false}]}]}
  ]
})";

// Checks a built object against the values in kMachine, and serves both the first build and the
// one made from the saved file. It returns void because the ASSERT macros need that; a failed
// ASSERT leaves this function but not the test that called it.
void ExpectMachine(const GameObject& root) {
  SCOPED_TRACE("machine built from " + root.name());
  EXPECT_EQ(root.tag(), "Player");
  EXPECT_EQ(root.layer(), engine::LayerFromName("Ball"));
  EXPECT_TRUE(Near(root.transform().localPosition(), {1, 2, 3}));
  // The file gives rotation as degrees around x, y and z: [10, 20, 30]. The product turns around z
  // first, then x, then y; any other order gives a different rotation and fails the check.
  glm::quat expected = glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)) *
                       glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)) *
                       glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
  EXPECT_TRUE(Near(root.transform().localRotation(), expected));
  EXPECT_TRUE(Near(root.transform().localScale(), glm::vec3(2)));

  const GameObject& arm = Child(root, "Arm");
  const GameObject& hand = Child(root, "Arm/Hand");
  EXPECT_FALSE(arm.activeSelf());
  EXPECT_TRUE(Near(arm.transform().localPosition(), {0, 1, 0}));
  // ASSERT and not EXPECT, since the next line dereferences the component.
  ASSERT_NE(hand.GetComponent<Target>(), nullptr);
  EXPECT_FALSE(hand.GetComponent<Target>()->enabled());

  const Gadget* g = root.GetComponent<Gadget>();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->flag);
  EXPECT_EQ(g->count, -7);
  EXPECT_EQ(g->speed, 2.5f);
  EXPECT_EQ(g->label, "pin \"one\"");
  EXPECT_EQ(g->offset, glm::vec3(0.5f, -1, 4));
  // The comparison is exact, so the expected channel is worked out by division instead of being
  // typed as a rounded decimal: 0x88 is 136, and 136 / 255 is about 0.533. "#ff8800" has no alpha
  // digits, which gives alpha 1.
  EXPECT_EQ(g->tint, (engine::Color{1, 0x88 / 255.0f, 0, 1}));
  EXPECT_EQ(g->mood, Mood::Grumpy);
  EXPECT_EQ(g->steps, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(g->prize.id, "gold");
  EXPECT_EQ(g->prize.points, 50);
  // Eight digits carry alpha last: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_EQ(g->prize.tint, (engine::Color{0, 1, 0, 0x80 / 255.0f}));
  ASSERT_EQ(g->prizes.size(), 2u);
  EXPECT_EQ(g->prizes[1].id, "b");
  EXPECT_EQ(g->prizes[1].points, 2);
  EXPECT_EQ(g->buddy.get(), &arm) << "a reference binds to this build's own objects";
  // The file names only the object Hand. The field is a Ref<Target>, so the path resolves to the
  // Target component on that object, even though that component is disabled and its parent Arm is
  // inactive.
  EXPECT_EQ(g->target.get(), hand.GetComponent<Target>());
  EXPECT_EQ(g->spawn.path(), "Part");
  EXPECT_EQ(g->mesh.path, "meshes/ball.json");
}

// Goes from file to object to JSON, then through a second file to a second object. Checking both
// objects against fixed values catches a value lost on the way in as well as one lost in saving,
// which comparing the two objects alone could miss.
TEST_F(TemplateTest, RoundTripKeepsEveryValue) {
  Write("templates/Machine.json", kMachine);
  auto machine = resources_.LoadTemplate("Machine");
  auto built = machine->Build();
  ExpectMachine(*built);

  const nlohmann::json saved = engine::SaveObject(*built, "saved");
  Write("templates/Saved.json", saved.dump(2));
  auto again = resources_.LoadTemplate("Saved")->Build();
  ExpectMachine(*again);
  EXPECT_EQ(engine::SaveObject(*again, "saved again"), saved) << "saving is stable";
  // The first build is still alive, so equal pointers would mean that the second machine refers to
  // the first one's Arm.
  EXPECT_NE(again->GetComponent<Gadget>()->buddy.get(), built->GetComponent<Gadget>()->buddy.get());
}

// Covers the other spellings that fields accept. A number picks the enum name at that index, so 1
// is "Eager"; a list of three channels gets alpha 1; null or an empty string leaves a reference
// empty.
TEST_F(TemplateTest, EnumsAcceptTheirNumberAndColoursAList) {
  Write("templates/T.json", R"({"name": "T", "components": [
      {"type": "Gadget", "mood": 1, "tint": [0.25, 0.5, 1], "buddy": null, "spawn": "", "mesh": null}]})");
  auto built = resources_.LoadTemplate("T")->Build();
  const Gadget* g = built->GetComponent<Gadget>();
  EXPECT_EQ(g->mood, Mood::Eager);
  EXPECT_EQ(g->tint, (engine::Color{0.25f, 0.5f, 1, 1}));
  EXPECT_FALSE(g->buddy);
  EXPECT_TRUE(g->spawn.empty());
  EXPECT_TRUE(g->mesh.empty());
}

TEST_F(TemplateTest, SavingAReferenceToAnObjectOutsideTheTreeNamesTheField) {
  GameObject* outside = scene().CreateObject("Outside");
  GameObject* root = scene().CreateObject("Root");
  GameObject* kid = scene().CreateObject("Kid", &root->transform());
  // Kid is inside the tree being saved and Outside is not. A saved reference is a path that begins
  // at the saved root, so no path from Root can lead to this object.
  kid->AddComponent<Gadget>()->buddy = outside;
  try {
    // The second argument is no file to write to here; it is the name that the error message puts
    // in front of the problem.
    engine::SaveObject(*root, "saved.json");
    FAIL() << "saved a reference that cannot be written";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("saved.json"));
    EXPECT_THAT(e.what(), testing::HasSubstr("object 'Root/Kid'"));
    EXPECT_THAT(e.what(), testing::HasSubstr("field 'Gadget.buddy'"));
    EXPECT_THAT(e.what(), testing::HasSubstr("'Outside'"));
  }
}

// Stand: a Gadget whose references stay inside the stand.
constexpr const char* kStand = R"({"name": "Stand",
  "components": [{"type": "Gadget", "buddy": "Stand/Top", "count": 1}],
  "children": [{"name": "Top", "components": [{"type": "Target"}]}]})";

// A reference path starts with the root name of the file it is written in, goes on with the name
// the instance has there, and then enters the instance. "Lane/Left/Top" is thus the Top inside the
// Stand that Lane.json calls Left.
TEST_F(TemplateTest, ReferencesReachIntoNestedInstances) {
  Write("templates/Stand.json", kStand);
  Write("templates/Lane.json", R"({"name": "Lane",
    "components": [{"type": "Gadget", "buddy": "Lane/Left/Top", "target": "Lane/Right/Top"},
                   {"type": "Gadget", "buddy": "Lane/Stand/Top"}],
    "children": [{"template": "Stand", "name": "Left"},
                 {"template": "Stand", "name": "Right", "position": [2, 0, 0]},
                 {"template": "Stand"}]})");
  auto lane = resources_.LoadTemplate("Lane")->Build();
  GameObject& left = Child(*lane, "Left");
  GameObject& right = Child(*lane, "Right");
  GameObject& unnamed = Child(*lane, "Stand");

  // Lane carries two Gadgets, and the indexes below rely on GetComponents returning them in file
  // order.
  const auto gadgets = lane->GetComponents<Gadget>();
  ASSERT_EQ(gadgets.size(), 2u);
  EXPECT_EQ(gadgets[0]->buddy.get(), &Child(left, "Top"));
  EXPECT_EQ(gadgets[0]->target.get(), Child(right, "Top").GetComponent<Target>());
  EXPECT_EQ(gadgets[1]->buddy.get(), &Child(unnamed, "Top")) << "an unnamed instance keeps the template's name";
  // Each instance's own references bind inside that instance.
  EXPECT_EQ(left.GetComponent<Gadget>()->buddy.get(), &Child(left, "Top"));
  // Stand.json writes this reference as "Stand/Top", yet the instance is called Right. The
  // template's own paths have to keep working after an instance is renamed, and must not land on
  // the Top of a sibling instance.
  EXPECT_EQ(right.GetComponent<Gadget>()->buddy.get(), &Child(right, "Top"));
  EXPECT_TRUE(Near(right.transform().localPosition(), {2, 0, 0}));
}

// An override is keyed by component type and holds just the fields to change. It is applied to one
// built instance, so the sibling made from the same template and the cached template both keep
// their values. Name and tag are set beside "overrides", as they belong to the object and not to a
// component.
TEST_F(TemplateTest, OverridesChangeOneInstanceOnly) {
  Write("templates/Stand.json", kStand);
  Write("templates/Fancy.json", R"({"name": "Fancy", "components": [{"type": "FancyGadget", "sparkle": 1}]})");
  Write("templates/Lane.json", R"({"name": "Lane", "children": [
    {"template": "Stand", "name": "Plain"},
    {"template": "Stand", "name": "Tuned", "tag": "Tuned",
     "overrides": {"Gadget": {"count": 9, "label": "tuned", "buddy": "Lane/Plain", "enabled": false}}},
    {"template": "Fancy", "overrides": {"Gadget": {"count": 4}, "FancyGadget": {"sparkle": 3}}}]})");
  auto lane = resources_.LoadTemplate("Lane")->Build();

  const Gadget* plain = Child(*lane, "Plain").GetComponent<Gadget>();
  const Gadget* tuned = Child(*lane, "Tuned").GetComponent<Gadget>();
  EXPECT_EQ(plain->count, 1);
  EXPECT_EQ(plain->label, "");
  EXPECT_TRUE(plain->enabled());
  EXPECT_EQ(tuned->count, 9);
  EXPECT_EQ(tuned->label, "tuned");
  // The override replaces "Stand/Top" from Stand.json. Its own path starts at Lane, the file in
  // which the override is written.
  EXPECT_EQ(tuned->buddy.get(), &Child(*lane, "Plain")) << "an override's reference resolves in the outer file";
  EXPECT_FALSE(tuned->enabled());
  EXPECT_EQ(Child(*lane, "Tuned").tag(), "Tuned");

  // Fancy.json has a FancyGadget and no plain Gadget. The "Gadget" key reaches it through the
  // registered base type and sets count from 0 to 4, while its own key takes sparkle from 1 to 3.
  const auto* fancy = Child(*lane, "Fancy").GetComponent<FancyGadget>();
  EXPECT_EQ(fancy->count, 4) << "a base type's name reaches the derived component";
  EXPECT_EQ(fancy->sparkle, 3);

  EXPECT_EQ(resources_.LoadTemplate("Stand")->prototype().GetComponent<Gadget>()->count, 1)
      << "the template itself is untouched";
}

// Rack: components on several objects, one disabled, one object inactive.
constexpr const char* kRack = R"json({"name": "Rack", "position": [0, 1, 0],
  "components": [{"type": "Recorder"}],
  "children": [
    {"name": "A", "position": [1, 0, 0],
     "components": [{"type": "Recorder"}, {"type": "Recorder", "label": "A (disabled)", "enabled": false}]},
    {"name": "B", "active": false, "components": [{"type": "Recorder"}]},
    {"name": "C", "components": [{"type": "Recorder", "lookFor": "B"}, {"type": "Recorder", "label": "C#2", "lookFor": "A"}]}]})json";

// Components wake object by object, a parent before its children, and each one gets OnEnable right
// after its Awake. The disabled Recorder on A and the one on inactive B get Awake without
// OnEnable. C misses B although B has already woken, because the scene lookup passes over inactive
// objects; A is found by the same call.
TEST_F(TemplateTest, InstantiateRunsAwakeAndOnEnableInFileOrderAndKeepsTheLocalPose) {
  Write("templates/Rack.json", kRack);
  GameObject* holder = scene().CreateObject("Holder");
  holder->transform().SetLocalPosition({5, 0, 0});
  const size_t before = scene().objectCount();

  GameObject* rack = resources_.LoadTemplate("Rack")->Instantiate(&holder->transform());
  EXPECT_THAT(journal_, ElementsAre("Awake Rack", "OnEnable Rack", "Awake A", "OnEnable A", "Awake A (disabled)",
                                    "Awake B", "Awake C misses B", "OnEnable C", "Awake C#2 finds A", "OnEnable C#2"));
  // Four objects are added: Rack, A, B and C.
  EXPECT_EQ(scene().objectCount(), before + 4);
  EXPECT_EQ(rack->transform().parent(), &holder->transform());
  EXPECT_TRUE(Near(rack->transform().localPosition(), {0, 1, 0}));
  EXPECT_TRUE(Near(rack->transform().position(), {5, 1, 0}));
  // The offsets add up: Holder at x 5, Rack at y 1 and A at x 1 give {6, 1, 0}. Had Awake run
  // before the rack was attached to Holder, it would have recorded {1, 1, 0}.
  EXPECT_TRUE(Near(Child(*rack, "A").GetComponent<Recorder>()->awakePosition, {6, 1, 0}))
      << "Awake sees the final pose";
  EXPECT_FALSE(Child(*rack, "B").activeInHierarchy());
}

// This form takes a world pose, which replaces the position in the file, so the local pose has to
// be worked out backwards through the parent. For {1, 2, 3} the offset from Holder is {-9, 2, 3};
// undoing the 90 degree turn gives {-3, 2, -9}, and undoing the scale of 2 gives a local position
// of {-1.5, 1, -4.5}.
TEST_F(TemplateTest, InstantiateAtAWorldPoseUnderAMovedParent) {
  Write("templates/Rack.json", kRack);
  GameObject* holder = scene().CreateObject("Holder");
  holder->transform().SetLocalPosition({10, 0, 0});
  holder->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  holder->transform().SetLocalScale(glm::vec3(2));

  const glm::vec3 where(1, 2, 3);
  const glm::quat facing = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
  GameObject* rack = resources_.LoadTemplate("Rack")->Instantiate(where, facing, &holder->transform());

  EXPECT_EQ(rack->transform().parent(), &holder->transform());
  EXPECT_TRUE(Near(rack->transform().position(), where));
  // The rotation is a world rotation too: the holder's 90 degrees must not be added on top of it.
  EXPECT_TRUE(Near(rack->transform().rotation(), facing));
  EXPECT_TRUE(Near(rack->GetComponent<Recorder>()->awakePosition, where)) << "Awake sees the final pose";
  // The child keeps its offset from the root, in the root's frame.
  EXPECT_TRUE(Near(Child(*rack, "A").transform().position(), rack->transform().TransformPoint({1, 0, 0})));
}

TEST_F(TemplateTest, InstantiateAtTheTopLevel) {
  Write("templates/Rack.json", kRack);
  // glm::quat takes w first, so this is the identity rotation.
  GameObject* rack = resources_.LoadTemplate("Rack")->Instantiate({4, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(rack->transform().parent(), nullptr);
  // A new top-level object goes to the end of the scene's root list.
  EXPECT_EQ(scene().roots().back().get(), rack);
  // Rack.json places its root at y 1; a result of y 0 shows that the given position replaces that
  // value instead of being added to it.
  EXPECT_TRUE(Near(rack->transform().position(), {4, 0, 0}));
}

TEST_F(TemplateTest, TemplatesAreLoadedOnceUntilCleared) {
  Write("templates/Stand.json", kStand);
  auto first = resources_.LoadTemplate("Stand");
  EXPECT_EQ(resources_.LoadTemplate("Stand"), first);
  Write("templates/Stand.json", R"({"name": "Stand", "components": [{"type": "Gadget", "count": 2}]})");
  // The file already says 2, but the cached template still answers with the 1 it was read with.
  // Clear drops it without naming it, and the next load reads the file again.
  EXPECT_EQ(resources_.LoadTemplate("Stand")->prototype().GetComponent<Gadget>()->count, 1);
  resources_.Clear();
  EXPECT_EQ(resources_.LoadTemplate("Stand")->prototype().GetComponent<Gadget>()->count, 2);
}

// In an override key the last part is the component type and the parts before it are a path below
// the instance root, without the instance's name. "Caption/Glow/FancyGadget" is the FancyGadget on
// Glow, which is reached although Glow is inactive.
TEST_F(TemplateTest, OverridesReachDescendantsOfTheInstanceByPath) {
  Write("templates/Button.json", R"({"name": "Button", "components": [{"type": "Gadget", "count": 1}],
    "children": [{"name": "Caption", "components": [{"type": "Gadget", "label": "Play"}],
                  "children": [{"name": "Glow", "active": false, "components": [{"type": "FancyGadget"}]}]}]})");
  Write("templates/Menu.json", R"({"name": "Menu", "children": [
    {"template": "Button", "name": "Start"},
    {"template": "Button", "name": "Quit", "overrides": {
      "Gadget": {"count": 2},
      "Caption/Gadget": {"label": "Quit", "buddy": "Menu/Start"},
      "Caption/Glow/FancyGadget": {"sparkle": 4, "enabled": false}}}]})");
  auto menu = resources_.LoadTemplate("Menu")->Build();

  const GameObject& quit = Child(*menu, "Quit");
  EXPECT_EQ(quit.GetComponent<Gadget>()->count, 2) << "a key without a path is the root's";
  // Caption has a Gadget too, and the root's "Gadget" key with count 2 must not spill over to it.
  // Button.json gives this one no count, so it keeps the default of 0.
  EXPECT_EQ(Child(quit, "Caption").GetComponent<Gadget>()->count, 0) << "only the named fields change";
  EXPECT_EQ(Child(quit, "Caption").GetComponent<Gadget>()->label, "Quit");
  EXPECT_EQ(Child(quit, "Caption").GetComponent<Gadget>()->buddy.get(), &Child(*menu, "Start"))
      << "its references resolve in the outer file";
  const auto* glow = Child(quit, "Caption/Glow").GetComponent<FancyGadget>();
  EXPECT_EQ(glow->sparkle, 4);
  EXPECT_FALSE(glow->enabled());
  EXPECT_EQ(Child(*menu, "Start/Caption").GetComponent<Gadget>()->label, "Play") << "the other instance is untouched";
}

// Pair has two Targets on one object (a plain one first) and a SpecialTarget alone on another.
constexpr const char* kPair = R"({"name": "Pair",
  "components": [{"type": "Gadget", "target": "Pair/Both:SpecialTarget"}, {"type": "Gadget", "target": "Pair/Both"},
                 {"type": "Gadget", "target": "Pair/Both:Target"}, {"type": "Gadget", "target": "Pair/Solo:SpecialTarget"}],
  "children": [{"name": "Both", "components": [{"type": "Target"}, {"type": "SpecialTarget"}]},
               {"name": "Solo", "components": [{"type": "SpecialTarget"}]}]})";

// A path may end in ":Type" to choose among several components on one object. Without it, the
// first component that fits the field is taken, and a SpecialTarget also fits a Ref<Target>.
TEST_F(TemplateTest, AComponentReferenceMayNameWhichTypeOnTheObject) {
  Write("templates/Pair.json", kPair);
  auto pair = resources_.LoadTemplate("Pair")->Build();
  const GameObject& both = Child(*pair, "Both");
  const auto gadgets = pair->GetComponents<Gadget>();
  ASSERT_EQ(gadgets.size(), 4u);
  EXPECT_EQ(gadgets[0]->target.get(), both.GetComponent<SpecialTarget>());
  EXPECT_EQ(gadgets[1]->target.get(), both.GetComponent<Target>()) << "without a type: the first";
  EXPECT_EQ(gadgets[2]->target.get(), both.GetComponent<Target>()) << "a type names the first of that kind";
  // Solo has a single component that fits, so the type in the file is correct but not needed;
  // saving below leaves it out.
  EXPECT_EQ(gadgets[3]->target.get(), Child(*pair, "Solo").GetComponent<SpecialTarget>());

  // Written with the type only where the path alone would name another component.
  const nlohmann::json saved = engine::SaveObject(*pair, "saved");
  std::vector<std::string> written;
  for (const auto& c : saved["components"]) written.push_back(c["target"]);
  // The third reference was read as "Pair/Both:Target" and comes back shorter, because the plain
  // path already finds that same component. The first needs its type, or it would load as the
  // plain Target.
  EXPECT_THAT(written, ElementsAre("Pair/Both:SpecialTarget", "Pair/Both", "Pair/Both", "Pair/Solo"));
  Write("templates/Saved.json", saved.dump());
  auto again = resources_.LoadTemplate("Saved")->Build();
  // This is the one reference that would change its meaning if the type were lost between saving
  // and loading.
  EXPECT_EQ(again->GetComponents<Gadget>()[0]->target.get(), Child(*again, "Both").GetComponent<SpecialTarget>());
}

// The path "Root" finds the first Target and "Root:Target" finds the first one as well, so neither
// spelling can name the second. Saving throws instead of writing a file that would load with the
// reference on the wrong component.
TEST_F(TemplateTest, SavingAReferenceToTheSecondOfTwoAlikeComponentsIsRefused) {
  GameObject* root = scene().CreateObject("Root");
  root->AddComponent<Target>();
  Target* second = root->AddComponent<Target>();
  root->AddComponent<Gadget>()->target = second;
  try {
    engine::SaveObject(*root, "saved.json");
    FAIL() << "wrote a path that reads back as another component";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("field 'Gadget.target'"));
    EXPECT_THAT(e.what(), testing::HasSubstr("which a path cannot name"));
  }
}

}  // namespace
}  // namespace data_test
