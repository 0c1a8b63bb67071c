// Handler names in data files: a button's or a tween's handler that binds to no registered method
// is an error of the file, found once the outermost tree is whole (a scene, a template being
// instantiated where it goes), that names the file, the object and the field.
#include "ui_world.h"

#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/data/template.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ui_test {
namespace {

using testing::HasSubstr;

// A button template whose click binds only where it is put (it has no Host of its own).
constexpr const char* kPlay =
    R"({"name": "Play", "components": [{"type": "Widget"}, {"type": "Button", "onClick": "ButtonGo"}],
  "children": [{"name": "Caption", "components": [{"type": "Label", "text": "Play"}]}]})";

class HandlerCheckTest : public testing::Test {
 protected:
  // The template must be on disk before a test loads it. The extra object gives the running scene
  // something to count, so a failed load that replaced or emptied it would show.
  HandlerCheckTest() {
    Write("templates/UI/Play.json", kPlay);
    world.scene().CreateObject("Running");
  }

  void Write(const std::string& relative, const std::string& text) {
    const auto file = content / relative;
    // An output stream does not create missing folders, so they are made first.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a loader opens it.
    std::ofstream(file, std::ios::binary) << text;
  }

  UiWorld world;
  // Member order matters from here on: `content` is built from `scratch`, and `resources` from
  // `content`. All are ready before the constructor's body calls Write.
  pf_test_support::ScratchFolder scratch{"ui_tests"};
  std::filesystem::path content = scratch.Path() / "content";
  engine::Resources resources{content};
};

// A scene: Canvas (a canvas and a Host) / Panel / `play`, where `play` is one object.
std::string SceneWith(const std::string& play) {
  // The text is pasted unparsed into Panel's children, so a comma-separated list of objects fits
  // as well; the first test passes three. Names bind through the Host on Canvas, two levels up.
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "UiCanvas"}, {"type": "Host"}],
    "children": [{"name": "Panel", "components": [{"type": "Widget"}], "children": [)" +
         play + "]}]}]}";
}

TEST_F(HandlerCheckTest, NamesThatBindWhereTheyArePutLoadAndWork) {
  // Three ways to reach the Host on Canvas: a template's button with an added onPress, a tween's
  // onFinished, and a button that names its target outright.
  Write("scenes/menu.json", SceneWith(R"({"template": "UI/Play", "overrides": {"Button": {"onPress": "ButtonStop"}}},
      {"name": "Fade", "components": [{"type": "Widget"}, {"type": "TweenAlpha", "onFinished": "Finished"}]},
      {"name": "Aimed", "components": [{"type": "Widget"},
        {"type": "Button", "onClick": "ButtonGo", "target": "Canvas"}]})"));
  engine::LoadScene(world.engine, resources, "menu");
  ASSERT_NE(world.scene().Find("Canvas/Panel/Play"), nullptr);

  engine::GameObject* holder = world.scene().CreateObject("Holder");
  holder->AddComponent<Host>();
  // The parent is handed to Instantiate so that the handler has a Host above it when names are
  // checked. The same template instantiated without one is among the bad cases below.
  engine::GameObject* play = resources.LoadTemplate("UI/Play")->Instantiate(&holder->transform());
  EXPECT_EQ(play->GetComponent<engine::Button>()->Resolve("ButtonGo").component, holder->GetComponent<Host>());
}

// `name` becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadName {
  const char* name;
  std::string scene;     // a scene file's text; empty: instantiate templates/Case.json at the top level
  std::string caseText;  // templates/Case.json
  // Each of these must occur somewhere in the error's text, in no particular order.
  std::vector<std::string> fragments;
};

// GoogleTest finds this by argument type and prints the case's name instead of a dump of its
// bytes.
void PrintTo(const BadName& b, std::ostream* os) { *os << b.name; }

// Just the tail of the path, since the scratch folder in front of it is not known here.
constexpr const char* kScene = "content/scenes/case.json";

// `fields` is raw JSON placed after a comma, so it must hold at least one field.
std::string Button(const std::string& name, const std::string& fields) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Widget"}, {"type": "Button", )" + fields + "}]}";
}

// ButtonGo itself exists on Host, so the cases that use it fail because of where the lookup
// starts: a target without a Host, a root object, or a template put at the top level. The others
// use names that Host lacks. The inactive object shows that the check does not skip what is
// switched off.
const std::vector<BadName> kBadNames = {
    {"ClickInAScene",
     SceneWith(Button("Play", R"("onClick": "ButtonGoo")")),
     "",
     {kScene, "object 'Canvas/Panel/Play'", "field 'Button.onClick'", "no method 'ButtonGoo'"}},
    {"PressInAScene",
     SceneWith(Button("Play", R"("onPress": "Nope")")),
     "",
     {kScene, "object 'Canvas/Panel/Play'", "field 'Button.onPress'", "no method 'Nope'"}},
    {"ReleaseOnATargetWithoutIt",
     SceneWith(Button("Play", R"("onRelease": "ButtonGo", "target": "Canvas/Panel")")),
     "",
     {kScene, "field 'Button.onRelease'", "no method 'ButtonGo' on its target 'Panel'"}},
    {"OnAnInactiveObject",
     SceneWith(R"({"name": "Off", "active": false, "children": [)" + Button("Play", R"("onClick": "Missing")") + "]}"),
     "",
     {kScene, "object 'Canvas/Panel/Off/Play'", "field 'Button.onClick'"}},
    {"TweenFinish",
     SceneWith(R"({"name": "Fade", "components": [{"type": "Widget"}, {"type": "TweenAlpha", "onFinished": "Done"}]})"),
     "",
     {kScene, "object 'Canvas/Panel/Fade'", "field 'TweenAlpha.onFinished'", "no method 'Done'"}},
    {"OverrideOfATemplatesButton",
     SceneWith(R"({"template": "UI/Play", "name": "Start", "overrides": {"Button": {"onClick": "ButtonStrat"}}})"),
     "",
     {kScene, "object 'Canvas/Panel/Start'", "field 'Button.onClick'", "no method 'ButtonStrat'"}},
    {"AboveTheSceneThereIsNothing",
     R"({"objects": [)" + Button("Play", R"("onClick": "ButtonGo")") + "]}",
     "",
     {kScene, "object 'Play'", "field 'Button.onClick'"}},
    {"TemplateInstantiatedWhereNothingBinds",
     "",
     R"({"name": "Case", "children": [{"template": "UI/Play", "name": "Inner"}]})",
     {"content/templates/Case.json", "object 'Case/Inner'", "field 'Button.onClick'", "no method 'ButtonGo'"}},
};

class BadNameTest : public HandlerCheckTest, public testing::WithParamInterface<BadName> {};

TEST_P(BadNameTest, IsAnErrorOfTheFileAndNothingEntersTheScene) {
  const BadName& b = GetParam();
  // Taken before the load, to compare with what is left after it fails.
  engine::Scene* running = &world.scene();
  const size_t objects = running->objectCount();
  try {
    // An empty scene text selects the template route, where the object is instantiated with no
    // parent.
    if (!b.scene.empty()) {
      Write("scenes/case.json", b.scene);
      engine::LoadScene(world.engine, resources, "case");
    } else {
      Write("templates/Case.json", b.caseText);
      resources.LoadTemplate("Case")->Instantiate();
    }
    // FAIL returns from the test, so the checks after the catch run only when a DataError was
    // thrown. Another kind of exception is not caught here and fails the test too.
    FAIL() << "loaded without complaint";
  } catch (const engine::DataError& e) {
    for (const auto& fragment : b.fragments) EXPECT_THAT(e.what(), HasSubstr(fragment));
  }
  // The failed load must leave the very same scene current, with no half-built objects added to
  // it.
  EXPECT_EQ(world.engine.scene(), running);
  EXPECT_EQ(running->objectCount(), objects);
}

INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, testing::ValuesIn(kBadNames),
                         [](const testing::TestParamInfo<BadName>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ui_test
