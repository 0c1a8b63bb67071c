// Looking objects and components up: by name, by path, by type; active objects only unless asked.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine::GameObject;

// Two empty component types, so a lookup can tell them apart only by type. The fixture attaches
// Marker to three objects and Other to none, which means a search for Other must come back empty
// until a test adds one.
class Marker : public engine::Component {};
class Other : public engine::Component {};

// Canvas
//   MenuPanel
//     Button        (Marker)
//   HiddenPanel     inactive
//     Label         (Marker)
//   Pin             first of two "Pin"s in tree order
// Board             inactive, (Marker)
// Level             no child "Exit"
// Level
//   Exit
// Pin
class FindTest : public testing::Test {
 protected:
  FindTest() {
    engine_.SetScene(std::make_unique<engine::Scene>("t"));
    engine::Scene& s = scene();
    canvas_ = s.CreateObject("Canvas");
    // CreateObject takes the parent's transform; without one the object becomes a root of the
    // scene.
    GameObject* menu = s.CreateObject("MenuPanel", &canvas_->transform());
    button_ = s.CreateObject("Button", &menu->transform());
    buttonMarker_ = button_->AddComponent<Marker>();
    hidden_ = s.CreateObject("HiddenPanel", &canvas_->transform());
    // Only the panel itself is switched off. Label below it keeps its own active flag and is
    // hidden purely through its parent.
    hidden_->SetActive(false);
    label_ = s.CreateObject("Label", &hidden_->transform());
    labelMarker_ = label_->AddComponent<Marker>();
    // This Pin sits deeper than the root Pin but comes first depth-first. A search going level by
    // level would return the other one.
    firstPin_ = s.CreateObject("Pin", &canvas_->transform());
    board_ = s.CreateObject("Board");
    board_->SetActive(false);
    boardMarker_ = board_->AddComponent<Marker>();
    // This childless Level comes first, so a path lookup that stops at the first matching root
    // would miss Exit.
    s.CreateObject("Level");
    GameObject* level2 = s.CreateObject("Level");
    exit_ = s.CreateObject("Exit", &level2->transform());
    s.CreateObject("Pin");
  }
  engine::Scene& scene() { return *engine_.scene(); }

  engine::Engine engine_;
  // Raw pointers into the scene that engine_ holds; they stay usable only while the tests destroy
  // nothing.
  GameObject *canvas_, *button_, *hidden_, *label_, *firstPin_, *board_, *exit_;
  Marker *buttonMarker_, *labelMarker_, *boardMarker_;
};

TEST_F(FindTest, SceneFindByNameOrPathSeesActiveObjectsOnly) {
  struct Case {
    std::string query;
    GameObject* expected;
  };
  const Case cases[] = {
      {"Canvas", canvas_},           {"Button", button_},  {"Canvas/MenuPanel/Button", button_},  {"Pin", firstPin_},
      {"Level/Exit", exit_},  // the second root of that name has the path
      {"HiddenPanel", nullptr},      {"Label", nullptr},   {"Canvas/HiddenPanel/Label", nullptr}, {"Board", nullptr},
      {"MenuPanel/Button", nullptr},  // a path starts at a top-level object
      {"Canvas/Nothing", nullptr},   {"Nothing", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene().Find(c.query), c.expected) << c.query;
  }
}

TEST_F(FindTest, TransformFindSeesInactiveChildren) {
  // The search starts below Canvas, so paths here leave out the name "Canvas" itself.
  const engine::Transform& t = canvas_->transform();
  EXPECT_EQ(t.Find("HiddenPanel"), &hidden_->transform());
  EXPECT_EQ(t.Find("HiddenPanel/Label"), &label_->transform());
  EXPECT_EQ(t.Find("MenuPanel/Button"), &button_->transform());
  EXPECT_EQ(t.Find("Button"), nullptr) << "a name finds direct children only";
  EXPECT_EQ(t.Find("MenuPanel/Nothing"), nullptr);
}

TEST_F(FindTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
  EXPECT_EQ(scene().FindObjectOfType<Marker>(), buttonMarker_);
  EXPECT_EQ(scene().FindObjectOfType<Other>(), nullptr);
  EXPECT_EQ(scene().FindObjectsOfType<Marker>(), (std::vector<Marker*>{buttonMarker_}));
  // The order is part of the check: Button, Label, Board is tree order, with the inactive ones in
  // their places.
  EXPECT_EQ(scene().FindObjectsOfType<Marker>(true), (std::vector<Marker*>{buttonMarker_, labelMarker_, boardMarker_}));

  // This takes away the only Marker on an active object, so the default search has nothing left to
  // return.
  button_->SetActive(false);
  EXPECT_EQ(scene().FindObjectOfType<Marker>(), nullptr);
  EXPECT_EQ(scene().FindObjectOfType<Marker>(true), buttonMarker_);
}

TEST_F(FindTest, ComponentsInChildrenAndParents) {
  EXPECT_EQ(canvas_->GetComponentInChildren<Marker>(), buttonMarker_);
  EXPECT_EQ(hidden_->GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(hidden_->GetComponentInChildren<Marker>(true), labelMarker_);
  // The two are Button's and Label's. Board's Marker belongs to another root and must not be
  // counted.
  EXPECT_EQ(canvas_->GetComponentsInChildren<Marker>(true).size(), 2u);
  // The search upwards begins at the object itself, so Label's own Marker is the answer.
  EXPECT_EQ(label_->GetComponentInParent<Marker>(), labelMarker_);
  // Canvas is two levels above Button, so the lookup has to climb past MenuPanel, which has no
  // Other.
  canvas_->AddComponent<Other>();
  EXPECT_NE(button_->GetComponentInParent<Other>(), nullptr);
  EXPECT_EQ(button_->GetComponentInParent<Other>(), canvas_->GetComponent<Other>());
}

}  // namespace
