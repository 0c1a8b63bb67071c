// Broken level files, by the level tool and by the game: a rebuild never writes what cannot be
// read back, never leaves its FILE.rebuild behind and writes through a symlink to its target; the
// game stops on a level it cannot play, naming the file and what is wrong, with a failed status.
#include "engine/data/data_error.h"
#include "engine/data/json_format.h"
#include "game_test_support.h"
#include "levels_tool.h"
#include "pinflick_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;
using game_test::ScratchFolder;
using nlohmann::json;

// The tests read or copy from this folder; what they break or rebuild lies in a scratch folder.
const fs::path kContent = PF_TEST_CONTENT_DIR;

// The first pin of level 001, to be edited.
json& FirstPin(json& level) { return level["children"][0]["children"][0]; }

// One edit of the first pin that puts a number into the level which a double holds but a float
// does not. The largest float is about 3.4e38, so 1e39 is still written and parsed as an ordinary
// JSON number and turns into inf only when it is read as a float.
struct HugeValueCase {
  const char* name;
  std::function<void(json& level)> edit;
  std::string field;  // as the message names it
};

// GoogleTest finds this by argument type and prints the case's name in its messages; without it,
// it would fall back to dumping the bytes of the struct.
void PrintTo(const HugeValueCase& c, std::ostream* os) { *os << c.name; }

class HugeValueTest : public testing::TestWithParam<HugeValueCase> {
 protected:
  // GoogleTest builds a new fixture for each case, so no case sees the files of another.
  ScratchFolder scratch_;
};

// A number beyond a float's range reads as inf, which JSON writes as null: the rebuild refuses it.
TEST_P(HugeValueTest, RebuildRefusesAValueItCouldNotWriteAndLeavesTheFileAlone) {
  json level = json::parse(ReadText(kContent / "templates/Levels/001.json"));
  GetParam().edit(level);
  const fs::path file = scratch_.Path() / "001.json";
  // The stream is a temporary and closes at the end of this statement, so the read on the next
  // line gets the complete text.
  std::ofstream(file, std::ios::binary) << level.dump(2);
  const std::string before = ReadText(file);

  std::ostringstream out, err;
  EXPECT_EQ(pinflick::RebuildLevels(kContent, {file}, out, err), 1) << out.str();
  const std::string message = err.str();
  // The path is normalized and written with forward slashes before the search, as the message is
  // expected to show it in that form.
  EXPECT_NE(message.find(file.lexically_normal().generic_string()), std::string::npos) << message;
  EXPECT_NE(message.find("object 'Level_001/BowlingAnchor/Bowling'"), std::string::npos) << message;
  // A field of the object itself is named alone, such as 'position'; a field of a component has
  // the component's type in front, as in 'Bowling.MinCollisionTime'.
  EXPECT_NE(message.find("field '" + GetParam().field + "'"), std::string::npos) << message;
  EXPECT_EQ(message.find("<data>"), std::string::npos) << message;
  EXPECT_EQ(ReadText(file), before);
  EXPECT_FALSE(fs::exists(file.string() + ".rebuild"));
}

// The cases cover a field of the object, a field of a component and a negative value, which
// becomes -inf and would slip past a check made for +inf alone.
INSTANTIATE_TEST_SUITE_P(Values, HugeValueTest,
                         testing::Values(HugeValueCase{"Position",
                                                       [](json& l) {
                                                         FirstPin(l)["position"] = {0.0, 0.0, 1e39};
                                                       },
                                                       "position"},
                                         HugeValueCase{"NegativeScale",
                                                       [](json& l) {
                                                         FirstPin(l)["scale"] = {-1e39, 1.0, 1.0};
                                                       },
                                                       "scale"},
                                         HugeValueCase{
                                             "ComponentField",
                                             [](json& l) { FirstPin(l)["components"][0]["MinCollisionTime"] = 1e39; },
                                             "Bowling.MinCollisionTime"}),
                         [](const testing::TestParamInfo<HugeValueCase>& p) { return p.param.name; });

// What the writer is handed may hold inf though every file it read was finite (a value computed
// while rebuilding): it names the object and the field instead of writing null.
TEST(FormatDataFileTest, RefusesANumberThatIsNotFiniteNamingTheObjectAndField) {
  const double inf = std::numeric_limits<double>::infinity();
  // nlohmann::json reads a braced list as an object if every element is a pair that starts with a
  // string, and as an array otherwise. So {"name", "Pin"} and its neighbours form an object, while
  // {0.0, 0.0, inf} stays an array.
  for (const auto& [tree, field] : std::vector<std::pair<json, std::string>>{
           {{{"name", "Level"}, {"children", {{{"name", "Pin"}, {"position", {0.0, 0.0, inf}}}}}}, "position"},
           {{{"name", "Level"},
             {"children", {{{"name", "Pin"}, {"components", {{{"type", "Bowling"}, {"MinCollisionTime", -inf}}}}}}}},
            "Bowling.MinCollisionTime"}}) {
    SCOPED_TRACE(field);
    // Caught by hand instead of with EXPECT_THROW, because the object path and the field are
    // carried by the exception. Reaching ADD_FAILURE means the tree was formatted without
    // complaint.
    try {
      engine::FormatDataFile(tree);
      ADD_FAILURE() << "written";
    } catch (const engine::DataError& e) {
      // The path joins the names of the objects from the root down; the "children" arrays between
      // them do not show in it.
      EXPECT_EQ(e.objectPath(), "Level/Pin");
      EXPECT_EQ(e.field(), field);
    }
  }
}

// ReplaceLevelFile takes the rename as an argument, so its failure can be produced here without
// needing a file system that refuses one.
TEST(ReplaceLevelFileTest, ARenameThatFailsRemovesTheRebuildAndTellsWhy) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "001.json";
  std::ofstream(file) << "old";
  // Reports the error through ec, as the std::filesystem overload does, and touches neither file.
  // The new text therefore never arrives, and the old one must still be there afterwards.
  const auto refuse = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::device_or_resource_busy);
  };
  try {
    pinflick::ReplaceLevelFile(file, "new", refuse);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("001.json"), std::string::npos) << message;
    // The expected wording is taken from the same error code, so the check does not depend on how
    // the standard library phrases it.
    EXPECT_NE(message.find(std::make_error_code(std::errc::device_or_resource_busy).message()), std::string::npos)
        << message;
  }
  EXPECT_EQ(ReadText(file), "old");
  EXPECT_FALSE(fs::exists(file.string() + ".rebuild"));
}

// `plain` is an ordinary copy of the same level and goes through the same call, so it shows what
// the target behind the link has to hold.
TEST(ReplaceLevelFileTest, ARebuildThroughASymlinkWritesItsTargetAndKeepsTheLink) {
  ScratchFolder scratch;
  const fs::path real = scratch.Path() / "levels" / "001.json";
  const fs::path plain = scratch.Path() / "plain" / "001.json";
  const fs::path link = scratch.Path() / "linked" / "001.json";
  for (const auto& f : {real, plain, link}) fs::create_directories(f.parent_path());
  fs::copy_file(kContent / "templates/Levels/001.json", real);
  fs::copy_file(kContent / "templates/Levels/001.json", plain);
  // A relative target is resolved from the folder of the link, not from the working directory:
  // linked/../levels/001.json is `real`.
  fs::create_symlink("../levels/001.json", link);

  std::ostringstream out, err;
  ASSERT_EQ(pinflick::RebuildLevels(kContent, {link, plain}, out, err), 0) << err.str();
  EXPECT_TRUE(fs::is_symlink(link));
  // The link must keep its text as well as its kind: a link written anew with an absolute path
  // would break once the folder is moved.
  EXPECT_EQ(fs::read_symlink(link), fs::path("../levels/001.json"));
  EXPECT_EQ(ReadText(real), ReadText(plain));
  // Looked for beside the target and beside the link, since the temporary file could have been put
  // next to either.
  EXPECT_FALSE(fs::exists(real.string() + ".rebuild"));
  EXPECT_FALSE(fs::exists(link.string() + ".rebuild"));
}

// The game on a copy of its content with one thing broken.
struct BrokenContentCase {
  const char* name;
  // Gets the case's own copy of the content folder and may change anything in it.
  std::function<void(const fs::path& content)> breakIt;
  // Only searched for as a part of what the game prints to stderr. Cases about a single field give
  // the field here, as in "field 'termsUrl'", instead of a path.
  std::string file;   // the file the message names, under the content folder
  std::string cause;  // a part of the message that tells what is wrong
};

void PrintTo(const BrokenContentCase& c, std::ostream* os) { *os << c.name; }

// Keeps the first third: of 900 bytes, 300 remain. A JSON object cut there never reaches its
// closing brace. The text has to be read before the stream is opened, because opening it empties
// the file.
void Truncate(const fs::path& file) {
  const std::string text = ReadText(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 3);
}

// Changes the first match only, so `from` must be long enough to hit the intended place first. It
// works on the raw text, which allows values that a json tree could not hold.
void ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadText(file);
  const size_t at = text.find(from);
  // If the shipped content no longer has the text, the case fails here by name. The assertion
  // leaves only this function, so the test itself still goes on with content that is not broken.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Because the settings are parsed and dumped again, a line break or NUL put into a string is
// written as an escape. The file stays valid JSON, and the refusal has to come from the game's
// check of the value.
void EditSettings(const fs::path& content, const std::function<void(json&)>& edit) {
  json settings = json::parse(ReadText(content / "settings.json"));
  edit(settings);
  std::ofstream(content / "settings.json", std::ios::binary | std::ios::trunc) << settings.dump(2);
}

class BrokenContentTest : public testing::TestWithParam<BrokenContentCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(BrokenContentTest, TheGameStopsNamingTheFileAndWhatIsWrong) {
  const fs::path content = scratch_.Path() / "content";
  // The whole folder is copied for every case, so breaking it cannot affect the shipped content or
  // the next case.
  fs::copy(kContent, content, fs::copy_options::recursive);
  GetParam().breakIt(content);

  const pf_test_support::PinflickCommand command(scratch_.Path());
  // The number of frames is limited, so that a game which wrongly accepts the content has an end
  // to run to and shows up by its status.
  const auto run = command.Run({"--headless", "--frames", "30", "--content", content.string()});
  EXPECT_NE(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("pinflick: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().file), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().cause), std::string::npos) << run.err;
}

// The name of each case becomes part of its test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Levels, BrokenContentTest,
    testing::Values(
        BrokenContentCase{"TruncatedLevel", [](const fs::path& c) { Truncate(c / "templates/Levels/001.json"); },
                          "templates/Levels/001.json", "not valid JSON"},
        BrokenContentCase{"NumberBeyondADouble",
                          [](const fs::path& c) {
                            // 1e999 lies beyond the largest double, about 1.8e308, so the parser
                            // itself must refuse it. It is put in as text, since a json value
                            // would hold inf and dump it as null.
                            ReplaceInFile(c / "templates/Levels/001.json", "\"MinCollisionTime\": 0.2",
                                          "\"MinCollisionTime\": 1e999");
                          },
                          "templates/Levels/001.json", "1e999"},
        BrokenContentCase{"NoLevelConfig",
                          [](const fs::path& c) {
                            // The file remains valid JSON and keeps its objects; only the
                            // components at its root go, and LevelConfig with them.
                            const fs::path file = c / "templates/Levels/001.json";
                            json level = json::parse(ReadText(file));
                            level.erase("components");
                            std::ofstream(file, std::ios::binary | std::ios::trunc) << level.dump(2);
                          },
                          "templates/Levels/001.json", "LevelConfig"},
        BrokenContentCase{
            "CatalogueEntryNamingABall",
            [](const fs::path& c) { ReplaceInFile(c / "scenes/game.json", "\"Levels/001\",", "\"Balls/Ball_001\","); },
            "templates/Balls/Ball_001.json", "is not a level"},
        // A catalogue entry that does not end in a level number is read for its id while the
        // scene's objects wake.
        BrokenContentCase{"BrokenEntryReadWhileTheSceneWakes",
                          [](const fs::path& c) {
                            // The copy is cut and then entered in place of 002, which itself stays
                            // whole. The failure can therefore come only from reading the extra
                            // file through its catalogue entry.
                            fs::copy_file(c / "templates/Levels/002.json", c / "templates/Levels/extra.json");
                            Truncate(c / "templates/Levels/extra.json");
                            ReplaceInFile(c / "scenes/game.json", "\"Levels/002\",", "\"Levels/extra\",");
                          },
                          "templates/Levels/extra.json", "not valid JSON"},
        // Nested far deeper than any walker of the file may recurse: refused as it is read.
        BrokenContentCase{"LevelNestedFarTooDeep",
                          [](const fs::path& c) {
                            // The brackets balance, so the depth is the only thing wrong: 100000
                            // objects, each with an array inside, against a limit of 256. The text
                            // is put together directly, so the test never has to build or walk
                            // such a tree itself.
                            std::string text;
                            for (int i = 0; i < 100000; ++i) text += R"({"name": "N", "children": [)";
                            for (int i = 0; i < 100000; ++i) text += "]}";
                            std::ofstream(c / "templates/Levels/001.json", std::ios::binary | std::ios::trunc) << text;
                          },
                          "templates/Levels/001.json", "nest more than 256 levels deep"},
        // A price below 0 would pay the player who buys the ball.
        BrokenContentCase{
            "NegativeBallPrice",
            [](const fs::path& c) { ReplaceInFile(c / "scenes/game.json", "\"price\": \"20\"", "\"price\": \"-20\""); },
            "scenes/game.json", "price '-20' is not a whole number of coins"},
        BrokenContentCase{"SettingsAreAFolder",
                          [](const fs::path& c) {
                            // The file has to go first, as a folder cannot be created over it.
                            fs::remove(c / "settings.json");
                            fs::create_directory(c / "settings.json");
                          },
                          "settings.json", "is a folder, not a file"},
        BrokenContentCase{"SettingsAreAPipe",
                          [](const fs::path& c) {
                            // mkfifo fails if the path exists, hence the removal. Opening a pipe
                            // for reading normally waits until someone opens it for writing, so
                            // the game has to look at the kind of file before it reads, or it
                            // would hang here.
                            fs::remove(c / "settings.json");
                            ASSERT_EQ(::mkfifo((c / "settings.json").c_str(), 0600), 0);
                          },
                          "settings.json", "is not a plain file"},
        BrokenContentCase{"AddressWithALineBreak",
                          [](const fs::path& c) {
                            EditSettings(
                                c, [](json& s) { s["termsUrl"] = "https://pinflick.example/terms\nforged log line"; });
                          },
                          "field 'termsUrl'", "holds a control character"},
        BrokenContentCase{"AddressWithANul",
                          [](const fs::path& c) {
                            // The length is given because a string built from the literal alone
                            // would end at the NUL. Up to and including the 'p' there are 26
                            // characters; the NUL and the 'x' make 28.
                            EditSettings(
                                c, [](json& s) { s["privacyUrl"] = std::string("https://pinflick.example/p\0x", 28); });
                          },
                          "field 'privacyUrl'", "holds a control character"},
        BrokenContentCase{"AddressFarTooLong",
                          [](const fs::path& c) {
                            // 25 characters of address and 5000 more make 5025, well over the
                            // limit of 2048.
                            EditSettings(c, [](json& s) {
                              s["storePage"] = "https://pinflick.example/" + std::string(5000, 'a');
                            });
                          },
                          "field 'storePage'", "more than the 2048 it may hold"},
        BrokenContentCase{
            "TimeServerFarTooLong",
            [](const fs::path& c) { EditSettings(c, [](json& s) { s["timeServer"] = std::string(300, 'a'); }); },
            "field 'timeServer'", "more than the 255 it may hold"}),
    [](const testing::TestParamInfo<BrokenContentCase>& p) { return p.param.name; });

// The files that a drawn game makes ready or draws with (meshes, materials, sounds, sprites,
// fonts), broken: the game stops as it does for a broken level, naming the file and the field,
// with status 1, drawn or headless (which checks them though it draws and plays nothing).
class BrokenAssetTest : public BrokenContentTest {};

TEST_P(BrokenAssetTest, TheGameStopsNamingTheFileAndWhatIsWrongDrawnOrNot) {
  const fs::path content = scratch_.Path() / "content";
  fs::copy(kContent, content, fs::copy_options::recursive);
  GetParam().breakIt(content);

  const pf_test_support::PinflickCommand command(scratch_.Path());
  // Both runs have the option that tells them apart at index 2, which the loop below relies on.
  // Arguments added later must go behind it.
  const std::vector<std::string> kRuns[] = {{"--frames", "2", "--screenshot", (scratch_.Path() / "shot.png").string()},
                                            {"--frames", "2", "--headless"}};
  // Under the leak checker the software GL driver's own allocations, still held when a drawn run
  // stops early, read as leaks: the drawn run is judged by what it says and its status alone.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Put behind the options already set, so these are kept and the later detect_leaks=0 wins. When
  // the variable is unset, getenv gives null and an empty string takes its place.
  const std::vector<std::string> drawnEnv = {"ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") +
                                             ":detect_leaks=0"};
  // A copy, because the content folder is appended to it.
  for (std::vector<std::string> args : kRuns) {
    args.insert(args.end(), {"--content", content.string()});
    const bool drawn = args[2] == "--screenshot";
    // The headless run gets no extra environment, so its leak check stays as it was set.
    const auto run = command.Run(args, drawn ? drawnEnv : std::vector<std::string>{});
    // Exactly 1 is asked for here, where the level cases accept any status other than 0.
    EXPECT_EQ(run.status, 1) << args[2] << ": " << run.err;
    EXPECT_NE(run.err.find("pinflick: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().cause), std::string::npos) << run.err;
  }
}

// The system's copy of a font, as the game finds it when the content folder has none.
const fs::path kTextFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// The bad numbers replace the first match in the file's text: in pin.json the first "0.16" has to
// be the radius, or the message will name another field. Zero, a huge value and one far below the
// range are tried, since a check of one bound would let the others through.
INSTANTIATE_TEST_SUITE_P(
    Assets, BrokenAssetTest,
    testing::Values(
        BrokenContentCase{"TruncatedSound", [](const fs::path& c) { Truncate(c / "sounds/ball_roll.json"); },
                          "sounds/ball_roll.json", "not valid JSON"},
        BrokenContentCase{"TruncatedMaterial", [](const fs::path& c) { Truncate(c / "materials/ground_green.json"); },
                          "materials/ground_green.json", "not valid JSON"},
        BrokenContentCase{
            "MaterialPatternAPath",
            [](const fs::path& c) { ReplaceInFile(c / "materials/ground_green.json", "\"boards\"", "\"../../etc\""); },
            "field 'pattern'", "unknown pattern \"../../etc\""},
        BrokenContentCase{"MeshRadiusZero",
                          [](const fs::path& c) { ReplaceInFile(c / "meshes/pin.json", "0.16", "0"); },
                          "field 'radius'", "must be above 0"},
        BrokenContentCase{"MeshRadiusHuge",
                          [](const fs::path& c) { ReplaceInFile(c / "meshes/pin.json", "0.16", "1e30"); },
                          "field 'radius'", "found 1e+30"},
        BrokenContentCase{"MeshGlossFarBelowZero",
                          [](const fs::path& c) {
                            // Keeps the emissive value as it is and uses it as the place to add a
                            // gloss behind it.
                            ReplaceInFile(c / "meshes/pin.json", "\"emissive\": 0.2",
                                          "\"emissive\": 0.2, \"gloss\": -1e30");
                          },
                          "field 'gloss'", "must be from 0 to 1"},
        BrokenContentCase{
            "SpriteShadowHuge",
            [](const fs::path& c) { ReplaceInFile(c / "ui/sprites.json", "\"shadow\": 8", "\"shadow\": 1e9"); },
            "field 'Sprite.shadow'", "must be from 0 to 12800"},
        BrokenContentCase{"TruncatedSprites", [](const fs::path& c) { Truncate(c / "ui/sprites.json"); },
                          "ui/sprites.json", "not valid JSON"},
        BrokenContentCase{"TruncatedFont",
                          [](const fs::path& c) {
                            // A font in the content folder is used before the system's copy, so
                            // the broken one has to be put there. The first 5000 bytes keep the
                            // start of the font but not the data further on that it refers to.
                            fs::create_directories(c / "fonts");
                            std::ofstream(c / "fonts/Comfortaa-Bold.ttf", std::ios::binary)
                                << ReadText(kTextFont).substr(0, 5000);
                          },
                          "fonts/Comfortaa-Bold.ttf", "runs past the end of the file"},
        BrokenContentCase{"FontIsAFolder",
                          [](const fs::path& c) { fs::create_directories(c / "fonts/Comfortaa-Bold.ttf"); },
                          "fonts/Comfortaa-Bold.ttf", "is a folder, not a file"}),
    [](const testing::TestParamInfo<BrokenContentCase>& p) { return p.param.name; });

}  // namespace
