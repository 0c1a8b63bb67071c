// Broken content: every mistake a designer can make in a file must be refused with a message that
// names the file, the object, the field and the problem, and must leave the running game alone.
#include "content_fixture.h"
#include "engine/data/scene_loader.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace data_test {
namespace {

using testing::HasSubstr;

// One row of the table: a file with a mistake in it, and the pieces of text its error message must
// contain. The message is matched by pieces, so the wording around them may change without
// touching the row.
struct Broken {
  const char* name;
  // The folder prefix chooses the loader and the stem becomes the name to load, so the file must
  // sit directly in templates/ or scenes/. A deeper folder would be lost: "templates/a/Case.json"
  // would be loaded as "Case".
  std::string file;  // under content/: "templates/Case.json" is instantiated, "scenes/case.json" loaded
  std::string text;
  std::vector<std::string> fragments;                            // all must appear in the message
  // The default lets a row that needs no second file stop after its fragments.
  std::vector<std::pair<std::string, std::string>> others = {};  // more files the case needs
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Broken.
// It keeps a failure report to the row's short name, where some rows carry hundreds of thousands
// of characters of text.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

// The path as messages show it, starting at content/ and not at the root of the disk. In a row
// with a second broken file it is still expected, because the message must name the outer file as
// well as the inner one.
constexpr const char* kCase = "content/templates/Case.json";
// A stand with one child, Top, that has a Target.
constexpr const char* kStand =
    R"({"name": "Stand", "children": [{"name": "Top", "components": [{"type": "Target"}]}]})";

// The snippet `gadget` as the fields of a Gadget on object Root/Kid of templates/Case.json.
std::string WithGadget(const std::string& fields) {
  // The fields are pasted in after "type" and a comma, so they must be one or more members without
  // braces around them. An empty string would leave a trailing comma and turn the case into one
  // about invalid JSON. For example, "count": 2.5 gives {"type": "Gadget", "count": 2.5}.
  return R"({"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Gadget", )" + fields + "}]}]}";
}

// `levels` objects, each the only child of the one before; `innermost` (a node, or "") inside the last.
std::string Nested(int levels, const std::string& innermost) {
  // Each level adds two levels of JSON, an object and its list of children. Nested(65, "") is thus
  // 130 deep, which passes the reader's limit of 256 and meets the build's limit of 64 objects,
  // while Nested(30000, "") is 60000 deep and already stops at the reader. Nested(40, ...) around
  // a template of 30 makes 70 levels, though neither file passes 64 alone.
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
  text += innermost;
  for (int i = 0; i < levels; ++i) text += "]}";
  return text;
}

// An object holding eight instances of `inner`.
std::string FanOut(const std::string& inner) {
  // Chained files multiply by eight each time. Case holds 8 of Fan1, which makes 64 of Fan2, 512
  // of Fan3, 4096 of Fan4 and 32768 of Part. That passes the limit of 20000 objects with five
  // small files and only six levels, so the depth limit cannot be what refuses it.
  std::string text = R"({"name": "Fan", "children": [)";
  for (int i = 0; i < 8; ++i) text += std::string(i ? ", " : "") + R"({"template": ")" + inner + R"("})";
  return text + "]}";
}

// Builds the row for a mistake in one field of the Gadget on Root/Kid. The expected field name is
// given separately from the JSON because it is the full path to the bad value, such as
// "Gadget.prizes[1].points" for the second entry of a list, counted from 0.
Broken Field(const char* name, const std::string& fields, const std::string& field, const std::string& problem) {
  return {
      name, "templates/Case.json", WithGadget(fields), {kCase, "object 'Root/Kid'", "field '" + field + "'", problem}};
}

// The numbers are chosen to lie just outside a type or to turn into a believable value if cut
// down. -2147483649 is one below the lowest 32-bit int, 4294967296 is 2^32 and would wrap to 0,
// and 18446744073709551615 is 2^64 - 1 and would wrap to -1. 1e39 fits a double but not a float,
// whose largest value is about 3.4e38, and 1e999 does not fit a double either. Each row's name
// becomes part of a test name, so it must be unique and made of letters, digits or underscores.
const std::vector<Broken> kBroken = {
    // Components and fields.
    {"UnknownComponentType",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Gizmo"}]}]})",
     {kCase, "object 'Root/Kid'", "unknown component type 'Gizmo'"}},
    {"ComponentWithoutType",
     "templates/Case.json",
     R"({"name": "Root", "components": [{"count": 1}]})",
     {kCase, "object 'Root'", "has no \"type\""}},
    Field("UnknownField", R"("colour": 1)", "Gadget.colour", "unknown field"),
    Field("EnabledNotBool", R"("enabled": "no")", "Gadget.enabled", "expected true or false"),

    // A wrong kind of value for each codec.
    Field("BoolGivenNumber", R"("flag": 1)", "Gadget.flag", "expected true or false, found a number"),
    Field("IntGivenText", R"("count": "7")", "Gadget.count", "expected a whole number, found a text"),
    Field("IntGivenFraction", R"("count": 2.5)", "Gadget.count",
          "expected a whole number, found a number with a fraction"),
    Field("IntOutOfRange", R"("count": 3000000000)", "Gadget.count", "out of range"),
    Field("FloatGivenText", R"("speed": "fast")", "Gadget.speed", "expected a number, found a text"),
    Field("TextGivenNumber", R"("label": 5)", "Gadget.label", "expected a text, found a number"),
    Field("VectorTooShort", R"("offset": [1, 2])", "Gadget.offset", "expected a list of 3 numbers"),
    Field("VectorWithText", R"("offset": [1, "x", 3])", "Gadget.offset", "expected a list of 3 numbers"),
    Field("ColourBadHex", R"("tint": "#ff88")", "Gadget.tint", "expected a colour like"),
    Field("ColourNotHex", R"("tint": "#gg0000")", "Gadget.tint", "expected a colour like"),
    Field("ColourWithText", R"("tint": [1, "x", 0])", "Gadget.tint", "colour components must be numbers"),
    Field("ColourGivenBool", R"("tint": true)", "Gadget.tint", "expected a colour, found true/false"),
    Field("EnumGivenBool", R"("mood": true)", "Gadget.mood", "expected a value name or number, found true/false"),
    Field("EnumUnknownName", R"("mood": "Sleepy")", "Gadget.mood", "unknown value 'Sleepy'"),
    Field("EnumNumberOutOfRange", R"("mood": 7)", "Gadget.mood", "no value 7"),
    Field("ListGivenObject", R"("steps": {"a": 1})", "Gadget.steps", "expected a list, found an object"),
    Field("ListElementWrong", R"("steps": [1, "two"])", "Gadget.steps[1]", "expected a whole number, found a text"),
    Field("RecordGivenList", R"("prize": [1])", "Gadget.prize", "expected an object, found a list"),
    Field("RecordUnknownField", R"("prize": {"id": "x", "value": 3})", "Gadget.prize", "unknown field 'value'"),
    Field("RecordFieldWrong", R"("prize": {"points": "many"})", "Gadget.prize.points", "expected a whole number"),
    Field("RecordInListWrong", R"("prizes": [{"id": "a"}, {"points": true}])", "Gadget.prizes[1].points",
          "expected a whole number, found true/false"),
    Field("ObjectRefGivenNumber", R"("buddy": 3)", "Gadget.buddy", "expected the path of an object, found a number"),
    Field("ObjectRefUnresolved", R"("buddy": "Root/Ghost")", "Gadget.buddy", "no object at path 'Root/Ghost'"),
    Field("ObjectRefNotFromTheTop", R"("buddy": "Kid")", "Gadget.buddy", "no object at path 'Kid'"),
    Field("ComponentRefToObjectWithoutIt", R"("target": "Root")", "Gadget.target", "object 'Root' has no Target"),
    Field("ComponentRefOfAnUnknownType", R"("target": "Root/Kid:Gizmo")", "Gadget.target", "no component type 'Gizmo'"),
    Field("ComponentRefOfATypeTheObjectLacks", R"("target": "Root/Kid:SpecialTarget")", "Gadget.target",
          "object 'Root/Kid' has no SpecialTarget"),
    Field("ComponentRefWithATypeToNoObject", R"("target": "Root/Ghost:Target")", "Gadget.target",
          "no object at path 'Root/Ghost'"),
    Field("TemplateRefGivenNumber", R"("spawn": 1)", "Gadget.spawn", "expected the resource path of a template"),
    Field("TemplateRefMissing", R"("spawn": "Nope")", "Gadget.spawn", "no template 'Nope'"),
    Field("AssetRefGivenBool", R"("mesh": false)", "Gadget.mesh", "expected the resource path of an asset"),
    Field("AssetRefMissing", R"("mesh": "meshes/none.json")", "Gadget.mesh", "no asset 'meshes/none.json'"),

    // Numbers beyond what the field's type holds: refused, never wrapped or read as infinity.
    Field("IntAboveTheUnsignedRange", R"("count": 18446744073709551615)", "Gadget.count",
          "number 18446744073709551615 out of range"),
    Field("IntBelowTheRange", R"("count": -2147483649)", "Gadget.count", "out of range"),
    Field("EnumNumberBeyondInt", R"("mood": 4294967296)", "Gadget.mood", "number 4294967296 out of range"),
    Field("EnumNumberAboveTheUnsignedRange", R"("mood": 18446744073709551615)", "Gadget.mood", "out of range"),
    Field("FloatBeyondFloat", R"("speed": 1e39)", "Gadget.speed", "out of range"),
    Field("FloatBeyondFloatNegative", R"("speed": -1e39)", "Gadget.speed", "out of range"),
    Field("VectorElementBeyondFloat", R"("offset": [0, 1e39, 0])", "Gadget.offset", "out of range"),
    Field("ColourComponentBeyondFloat", R"("tint": [1, 1e39, 0])", "Gadget.tint", "out of range"),
    Field("RecordInListBeyondRange", R"("prizes": [{"points": 4294967296}])", "Gadget.prizes[0].points",
          "out of range"),
    // Beyond what any number of the file can hold: found again in the text to name the object.
    Field("NumberBeyondDouble", R"("speed": 1e999)", "Gadget.speed", "number 1e999 out of range"),
    Field("NumberBeyondDoubleInAList", R"("prizes": [{"id": "a"}, {"points": -1e999}])", "Gadget.prizes[1].points",
          "number -1e999 out of range"),
    {"NumberBeyondDoubleInPlacement",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"name": "Kid"}, {"name": "Pin", "position": [0, 1e999, 0]}]})",
     {kCase, "object 'Root/Pin'", "field 'position[1]'", "number 1e999 out of range"}},
    {"NumberBeyondDoubleInAnOverride",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Widget", "name": "Kid", "overrides": {"Gadget": {"speed": 1e400}}}]})",
     {kCase, "object 'Root/Kid'", "field 'Gadget.speed'", "number 1e400 out of range"}},
    {"NumberBeyondDoubleInAScene",
     "scenes/case.json",
     R"({"name": "case", "objects": [{"name": "Board"}, {"name": "Pins", "children": [{"name": "Pin", "scale": 1e999}]}]})",
     {"content/scenes/case.json", "object 'Pins/Pin'", "field 'scale'", "number 1e999 out of range"}},

    // Resource paths that could leave the content folder or mean different things on different systems.
    Field("TemplateRefAbsolute", R"("spawn": "/etc/Part")", "Gadget.spawn", "must be relative"),
    Field("TemplateRefDrive", R"("spawn": "C:/Part")", "Gadget.spawn", "must be relative"),
    Field("TemplateRefDotDot", R"("spawn": "../templates/Part")", "Gadget.spawn", "must not contain '.' or '..'"),
    Field("TemplateRefBackslash", R"("spawn": "Obstacles\\Part")", "Gadget.spawn", "must use '/'"),
    Field("TemplateRefEmptyPart", R"("spawn": "Obstacles//Part")", "Gadget.spawn", "has an empty part"),
    Field("AssetRefAbsolute", R"("mesh": "/etc/passwd")", "Gadget.mesh", "must be relative"),
    Field("AssetRefDotDot", R"("mesh": "meshes/../../x.json")", "Gadget.mesh", "must not contain '.' or '..'"),
    Field("AssetRefBackslash", R"("mesh": "meshes\\ball.json")", "Gadget.mesh", "must use '/'"),
    Field("AssetRefEmptyPart", R"("mesh": "meshes//ball.json")", "Gadget.mesh", "has an empty part"),
    Field("AssetRefTrailingSlash", R"("mesh": "meshes/")", "Gadget.mesh", "has an empty part"),

    // Placement.
    {"UnknownKeyOnObject",
     "templates/Case.json",
     R"({"name": "Root", "colour": "red"})",
     {kCase, "object 'Root'", "unknown key 'colour'"}},
    {"UnknownLayer",
     "templates/Case.json",
     R"({"name": "Root", "layer": "Nowhere"})",
     {kCase, "object 'Root'", "field 'layer'", "unknown layer 'Nowhere'"}},
    {"ActiveNotBool",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"name": "Kid", "active": "yes"}]})",
     {kCase, "object 'Root/Kid'", "field 'active'", "expected true or false"}},
    {"PositionNotAList",
     "templates/Case.json",
     R"({"name": "Root", "position": "up"})",
     {kCase, "object 'Root'", "field 'position'", "expected a list of 3 numbers"}},
    {"ZeroQuaternion",
     "templates/Case.json",
     R"({"name": "Root", "rotation": [0, 0, 0, 0]})",
     {kCase, "object 'Root'", "field 'rotation'", "must not be zero"}},
    {"ScaleZero",
     "templates/Case.json",
     R"({"name": "Root", "scale": [1, 0, 1]})",
     {kCase, "object 'Root'", "field 'scale'", "above 0"}},
    {"ScaleNegative",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"name": "Kid", "scale": [-1, 1, 1]}]})",
     {kCase, "object 'Root/Kid'", "field 'scale'", "above 0"}},
    {"ScaleOneNumberZero",
     "templates/Case.json",
     R"({"name": "Root", "scale": 0})",
     {kCase, "object 'Root'", "field 'scale'", "above 0"}},
    {"ScaleOneNumberBeyondFloat",
     "templates/Case.json",
     R"({"name": "Root", "scale": 1e39})",
     {kCase, "object 'Root'", "field 'scale'", "out of range"}},
    {"ChildrenNotAList",
     "templates/Case.json",
     R"({"name": "Root", "children": {}})",
     {kCase, "object 'Root'", "'children' must be a list"}},

    // Template instances.
    {"TemplateThatDoesNotExist",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Nowhere", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "field 'template'", "no template 'Nowhere'"}},
    {"InstancePathAbsolute",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "/abs/Part", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "field 'template'", "must be relative"}},
    {"InstancePathDotDot",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "../templates/Part", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "field 'template'", "must not contain '.' or '..'"}},
    {"InstancePathBackslash",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "a\\Part", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "field 'template'", "must use '/'"}},
    {"InstancePathEmptyPart",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "a//Part", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "field 'template'", "has an empty part"}},
    {"UnknownKeyOnInstance",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Part", "name": "Kid", "components": []}]})",
     {kCase, "object 'Root/Kid'", "unknown key 'components' on a template instance"}},
    {"OverrideOfAMissingComponent",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Part", "name": "Kid", "overrides": {"Gadget": {"count": 1}}}]})",
     {kCase, "object 'Root/Kid'", "overrides name 'Gadget'"}},
    {"OverrideOfTheWrongKind",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Widget", "name": "Kid", "overrides": {"Gadget": {"count": "x"}}}]})",
     {kCase, "object 'Root/Kid'", "field 'Gadget.count'", "expected a whole number"}},
    {"OverrideOfAnUnknownField",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Widget", "name": "Kid", "overrides": {"Gadget": {"colour": 1}}}]})",
     {kCase, "object 'Root/Kid'", "field 'Gadget.colour'", "unknown field"}},
    {"OverrideOfAMissingDescendant",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Stand", "name": "Kid", "overrides": {"Arm/Target": {}}}]})",
     {kCase, "object 'Root/Kid'", "overrides name 'Arm/Target'", "the template has no object 'Arm'"},
     {{"templates/Stand.json", kStand}}},
    {"OverrideOfADescendantWithoutThatType",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Stand", "name": "Kid", "overrides": {"Top/Gadget": {"count": 1}}}]})",
     {kCase, "object 'Root/Kid'", "overrides name 'Top/Gadget'", "object 'Top' does not have"},
     {{"templates/Stand.json", kStand}}},
    {"OverrideOfADescendantsUnknownField",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Stand", "name": "Kid", "overrides": {"Top/Target": {"colour": 1}}}]})",
     {kCase, "object 'Root/Kid'", "field 'Top/Target.colour'", "unknown field"},
     {{"templates/Stand.json", kStand}}},
    {"OverrideWithAnEmptyPath",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Stand", "name": "Kid", "overrides": {"/Target": {}}}]})",
     {kCase, "object 'Root/Kid'", "overrides name '/Target'"},
     {{"templates/Stand.json", kStand}}},
    {"TemplateContainsItself",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Case", "name": "Kid"}]})",
     {kCase, "nest too deep", "'Case' contains itself (Case -> Case)"}},
    {"TemplatesContainEachOther",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Other", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "nest too deep", "(Case -> Other -> Case)"},
     {{"templates/Other.json", R"({"name": "Other", "children": [{"template": "Case"}]})"}}},
    {"BrokenNestedTemplate",
     "templates/Case.json",
     R"({"name": "Root", "children": [{"template": "Inner", "name": "Kid"}]})",
     {kCase, "object 'Root/Kid'", "template 'Inner' is broken", "content/templates/Inner.json",
      "unknown component type 'Gizmo'"},
     {{"templates/Inner.json", R"({"name": "Inner", "components": [{"type": "Gizmo"}]})"}}},

    // Limits of one build.
    {"ChildrenTooDeep", "templates/Case.json", Nested(65, ""), {kCase, "nest more than 64 levels deep"}},
    // Far deeper: refused as the file is read, before anything walks it.
    {"ChildrenFarTooDeep", "templates/Case.json", Nested(30000, ""), {kCase, "values nest more than 256 levels deep"}},
    {"ListsFarTooDeep",
     "templates/Case.json",
     WithGadget(R"("steps": )" + std::string(100000, '[') + std::string(100000, ']')),
     {kCase, "values nest more than 256 levels deep"}},
    {"SceneFarTooDeep",
     "scenes/case.json",
     R"({"objects": [)" + Nested(100000, "") + "]}",
     {"content/scenes/case.json", "values nest more than 256 levels deep"}},
    {"ChildrenTooDeepThroughATemplate",
     "templates/Case.json",
     Nested(40, R"({"template": "Deep"})"),
     {kCase, "template 'Deep' is broken", "nest more than 64 levels deep"},
     {{"templates/Deep.json", Nested(30, "")}}},
    {"TemplatesFanOutTooFar",
     "templates/Case.json",
     FanOut("Fan1"),
     {kCase, "more than 20000 objects in one build"},
     {{"templates/Fan1.json", FanOut("Fan2")},
      {"templates/Fan2.json", FanOut("Fan3")},
      {"templates/Fan3.json", FanOut("Fan4")},
      {"templates/Fan4.json", FanOut("Part")}}},

    // Whole files.
    {"TemplateNotValidJson", "templates/Case.json", R"({"name": "Root",)", {kCase, "not valid JSON"}},
    {"TemplateNotAnObject", "templates/Case.json", R"([{"name": "Root"}])", {kCase, "holds one object"}},
    {"SceneNotValidJson", "scenes/case.json", R"({"objects": [})", {"content/scenes/case.json", "not valid JSON"}},
    {"SceneUnknownKey",
     "scenes/case.json",
     R"({"objects": [], "lights": 1})",
     {"content/scenes/case.json", "unknown key 'lights'"}},
    {"SceneWithoutObjects",
     "scenes/case.json",
     R"({"name": "case"})",
     {"content/scenes/case.json", "a scene needs a list of \"objects\""}},
    {"SceneObjectFieldWrong",
     "scenes/case.json",
     R"({"objects": [{"name": "Board"}, {"name": "Pins", "children": [{"name": "Pin", "components": [{"type": "Gadget", "count": true}]}]}]})",
     {"content/scenes/case.json", "object 'Pins/Pin'", "field 'Gadget.count'", "expected a whole number"}},
    {"SceneWithABrokenTemplate",
     "scenes/case.json",
     R"({"objects": [{"name": "Board", "children": [{"template": "Inner", "name": "Lane"}]}]})",
     {"content/scenes/case.json", "object 'Board/Lane'", "template 'Inner' is broken", "content/templates/Inner.json",
      "unknown field"},
     {{"templates/Inner.json", R"({"name": "Inner", "components": [{"type": "Gadget", "colour": 1}]})"}}},
};

// ContentTest already is a GoogleTest fixture, as the TEST_F cases below use it directly. Only the
// parameter interface is added here, since TestWithParam would bring in a second testing::Test
// base.
class BrokenDataTest : public ContentTest, public testing::WithParamInterface<Broken> {};

// Runs once for each row: writes the files, loads the broken one beside a running scene, checks
// the message, then checks that the scene is the same one with the same number of objects.
TEST_P(BrokenDataTest, IsRefusedWithAFullMessageAndLeavesNothingBehind) {
  const Broken& b = GetParam();
  for (const auto& [file, text] : b.others) Write(file, text);
  Write(b.file, b.text);
  // Gives the running scene a component that could receive a hook. The journal is cleared
  // afterwards, so that what adding it logged is not taken for an effect of the failed load.
  scene().CreateObject("Existing")->AddComponent<Recorder>();
  journal_.clear();
  // Kept to compare identity after the load: a new scene put in its place would have another
  // address, even if it looked the same. The count on the next line includes the object just
  // created.
  engine::Scene* const running = &scene();
  const size_t objects = scene().objectCount();

  // Both loaders take a bare name, so "templates/Case.json" becomes "Case" and "scenes/case.json"
  // becomes "case".
  const std::string stem = std::filesystem::path(b.file).stem().string();
  try {
    if (b.file.starts_with("scenes/")) {
      engine::LoadScene(engine_, resources_, stem);
    } else {
      // Loading and instantiating share one try block, so a row passes whichever of the two steps
      // refuses the content.
      resources_.LoadTemplate(stem)->Instantiate();
    }
    // FAIL also returns from the test, so the checks after the catch are skipped when nothing was
    // thrown. An exception of another type is not caught below and fails the test as well.
    FAIL() << "loaded without complaint";
  } catch (const engine::DataError& e) {
    // A non-fatal check for each fragment, so one run lists all that are missing. Their order in
    // the message is not checked.
    for (const auto& fragment : b.fragments) EXPECT_THAT(e.what(), HasSubstr(fragment));
    // The limit is in bytes and matters for rows with huge input: a message that quoted the 100000
    // brackets of ListsFarTooDeep would fail here. It also bounds messages that wrap the error of
    // an inner template.
    EXPECT_LT(std::string_view(e.what()).size(), 400u) << "a message to read at a glance";
  }
  // For scene rows this shows that the engine keeps the old scene until the new one has loaded in
  // full.
  EXPECT_EQ(engine_.scene(), running);
  // For template rows this shows that no half-built object stays behind. TemplatesFanOutTooFar,
  // for one, is refused for the number of objects in a single build.
  EXPECT_EQ(scene().objectCount(), objects);
  EXPECT_TRUE(journal_.empty()) << "no hook ran: " << testing::PrintToString(journal_);
}

// Names each case after its row instead of its index, so inserting a row does not rename the
// others. A single case can be picked with a filter ending in "/ScaleZero", for example.
INSTANTIATE_TEST_SUITE_P(Data, BrokenDataTest, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

// A content file is read only when it is a plain file: a folder is named as one, and a pipe is
// refused without being opened (opening it would wait for a writer for ever).
TEST_F(ContentTest, OnlyPlainFilesAreRead) {
  // The folder has the name of a content file, so only a look at its type can tell it apart.
  std::filesystem::create_directories(folder_.content / "settings.json");
  // Fatal, because without the pipe its case would meet "no such file" and fail for a reason that
  // has nothing to do with reading pipes.
  ASSERT_EQ(::mkfifo((folder_.content / "pipe.json").c_str(), 0600), 0);
  const struct {
    const char* file;
    const char* problem;
  } kCases[] = {{"settings.json", "is a folder, not a file"},
                {"pipe.json", "is not a plain file"},
                {"none.json", "no such file"}};
  for (const auto& c : kCases) {
    try {
      // The first argument is the place on disk and the second the name to use in messages, which
      // is why the text expected below starts with "content/" and not with the full path.
      engine::Resources::ReadJson(folder_.content / c.file, std::string("content/") + c.file);
      // ADD_FAILURE does not return from the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << c.file << " was read";
    } catch (const engine::DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("content/") + c.file + ": " + c.problem));
      // The refusal must come before parsing. Handing the parser whatever a folder or a missing
      // file yields would blame the JSON for a problem with the file.
      EXPECT_THAT(e.what(), testing::Not(HasSubstr("not valid JSON")));
    }
  }
}

// Links inside the content folder must not lead out of it.
TEST_F(ContentTest, LinksOutOfTheContentFolderAreRefused) {
  // Made under the top folder and not under content/. The file in it is well-formed JSON naming
  // one object, so what the refusals below complain about is its place, not its text.
  const auto outside = folder_.top / "outside";
  std::filesystem::create_directories(outside);
  // The stream is a temporary, so it is closed and its text written out at the end of this
  // statement, before anything reads the file.
  std::ofstream(outside / "Evil.json") << R"({"name": "Evil"})";
  // Two links to the same folder, because the two kinds of path start at different places:
  // template paths under content/templates, asset paths at content/ itself.
  std::filesystem::create_directory_symlink(outside, folder_.content / "templates" / "escape");
  std::filesystem::create_directory_symlink(outside, folder_.content / "link");
  // Links to files beside plain ones: followed only while they stay inside.
  std::filesystem::create_symlink(outside / "Evil.json", folder_.content / "templates" / "Sneaky.json");
  // A relative target is resolved from the folder that holds the link, so Alias leads to
  // templates/Part.json and stays inside. It shows that links as such are allowed and only their
  // destination counts.
  std::filesystem::create_symlink("Part.json", folder_.content / "templates" / "Alias.json");
  EXPECT_TRUE(resources_.TemplateExists("Part"));
  EXPECT_TRUE(resources_.TemplateExists("Alias"));
  // Here the link is the file itself and not a folder on the way to it. The answer is a plain
  // false, the same as for the missing 'Nowhere' below, and not an exception.
  EXPECT_FALSE(resources_.TemplateExists("Sneaky"));
  EXPECT_FALSE(resources_.TemplateExists("Nowhere"));

  try {
    // Loading, unlike asking whether the template exists, must throw and give the reason.
    resources_.LoadTemplate("escape/Evil");
    FAIL() << "followed a link out of the content folder";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'escape/Evil' leads outside the content folder"));
  }
  // The same path that made LoadTemplate throw just gives false here, so a caller that only asks
  // needs no catch.
  EXPECT_FALSE(resources_.TemplateExists("escape/Evil"));
  EXPECT_FALSE(resources_.AssetExists("link/Evil.json"));

  // Reached through another template, the error must also name the file and the object that hold
  // the reference, since that is where a designer has to make the change.
  Write("templates/Case.json", R"({"name": "Root", "children": [{"template": "escape/Evil", "name": "Kid"}]})");
  try {
    // Instantiate is not called in this test, so the bad reference has to be found while the
    // template is loaded.
    resources_.LoadTemplate("Case");
    FAIL() << "followed a link out of the content folder";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr(kCase));
    EXPECT_THAT(e.what(), HasSubstr("object 'Root/Kid'"));
    EXPECT_THAT(e.what(), HasSubstr("leads outside the content folder"));
  }

  // Named by a field, the link is reported as such, not as a missing file.
  Write("templates/Case.json", WithGadget(R"("spawn": "escape/Evil")"));
  // The same name is loaded again after its file was rewritten. This relies on the failed load
  // leaving nothing behind under 'Case': a remembered error would name the field 'template' and
  // not 'Gadget.spawn'.
  try {
    resources_.LoadTemplate("Case");
    FAIL() << "followed a link out of the content folder";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("field 'Gadget.spawn'"));
    EXPECT_THAT(e.what(), HasSubstr("'escape/Evil' leads outside the content folder"));
  }
  // An asset path keeps its extension and starts at content/, so the second link is used here,
  // where the template reference above was 'escape/Evil' without an extension.
  Write("templates/Case.json", WithGadget(R"("mesh": "link/Evil.json")"));
  try {
    resources_.LoadTemplate("Case");
    FAIL() << "followed a link out of the content folder";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("field 'Gadget.mesh'"));
    EXPECT_THAT(e.what(), HasSubstr("'link/Evil.json' leads outside the content folder"));
  }
}

// A loop of links is reported by the resource path, not as a raw error with the folder's full path.
TEST_F(ContentTest, LinkLoopsAreReportedByTheirResourcePath) {
  // The target does not exist yet, which is allowed: a symbolic link only stores a name. The next
  // line closes the circle, Loop to Ring and Ring back to Loop, so following either one never
  // reaches a file.
  std::filesystem::create_symlink("Ring.json", folder_.content / "templates" / "Loop.json");
  std::filesystem::create_symlink("Loop.json", folder_.content / "templates" / "Ring.json");
  // Holds the whole text of Case.json and the part of the message that names the field at fault.
  struct Case {
    std::string text;
    const char* field;
  };
  // The loop is reached in two ways, as the template of an instance and as a reference in a
  // component's field. Both must give the same explanation and differ only in the field they name.
  for (const Case& c :
       {Case{R"({"name": "Root", "children": [{"template": "Loop", "name": "Kid"}]})", "field 'template'"},
        Case{WithGadget(R"("spawn": "Loop")").c_str(), "field 'Gadget.spawn'"}}) {
    // Both rounds run the same checks, so the field is added to any failure message to tell which
    // round it came from.
    SCOPED_TRACE(c.field);
    Write("templates/Case.json", c.text);
    try {
      resources_.LoadTemplate("Case");
      FAIL() << "loaded through a loop of links";
    } catch (const engine::DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(kCase));
      EXPECT_THAT(e.what(), HasSubstr(c.field));
      // The message names 'Loop', the path as the content wrote it, and not 'Ring', which the
      // designer never mentioned.
      EXPECT_THAT(e.what(), HasSubstr("resource path 'Loop' runs into a loop of links"));
      // The standard library's filesystem errors usually carry full paths in their text. This
      // guards against such text being copied into the message; one that escaped unconverted would
      // not be a DataError and would miss this catch.
      EXPECT_THAT(e.what(), testing::Not(HasSubstr(folder_.top.string())));
    }
  }
}

}  // namespace
}  // namespace data_test
