// The level authors' tool on copies of level files: a rebuild keeps every placement and the tuning
// the placeholders carry and takes everything else from the current templates; a file it cannot
// rebuild is named with the cause and left exactly as it was; and the shipped levels validate.
#include "game/core/Register.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "game_test_support.h"
#include "levels_tool.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game_test::ReadText;
using game_test::ScratchFolder;
using nlohmann::json;

const fs::path kContent = PF_TEST_CONTENT_DIR;

json ReadJsonFile(const fs::path& file) { return json::parse(ReadText(file)); }

// A template as the tool writes an instance of it: built and saved in full.
json Saved(const std::string& templatePath) {
  pinflick::RegisterGameTypes();
  engine::Resources resources(kContent);
  auto built = resources.LoadTemplate(templatePath)->Build();
  return engine::SaveObject(*built, templatePath);
}

// The direct child of `node` with this name (the first, when several share it).
json* Child(json& node, const std::string& name) {
  if (!node.contains("children")) return nullptr;
  for (auto& c : node["children"]) {
    if (c.value("name", "") == name) return &c;
  }
  return nullptr;
}

json* Component(json& node, const std::string& type) {
  if (!node.contains("components")) return nullptr;
  for (auto& c : node["components"]) {
    if (c.value("type", "") == type) return &c;
  }
  return nullptr;
}

// `node` without what says where it stands (its name, place and pose), with references into the
// level written as from the node itself, as in its template.
json Body(json node, const std::string& levelPrefix) {
  for (const char* key : {"name", "position", "rotation", "scale"}) node.erase(key);
  std::function<void(json&)> strip = [&](json& j) {
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      if (s.rfind(levelPrefix, 0) == 0) j = s.substr(levelPrefix.size());
    } else if (j.is_structured()) {
      for (auto& v : j) strip(v);
    }
  };
  strip(node);
  return node;
}

void ExpectVec(const json& node, const char* key, glm::vec3 expected, const std::string& what) {
  glm::vec3 got(0.0f);
  if (node.contains(key)) got = {node[key][0].get<float>(), node[key][1].get<float>(), node[key][2].get<float>()};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-4f) << what << " " << key << "[" << i << "]";
}

struct ToolRun {
  int failed = 0;
  std::string out, err;
};

ToolRun Rebuild(const std::vector<fs::path>& files) {
  std::ostringstream out, err;
  ToolRun r;
  r.failed = pinflick::RebuildLevels(kContent, files, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

class RebuildTest : public testing::Test {
 protected:
  ScratchFolder scratch_;
};

TEST_F(RebuildTest, KeepsPlacementsAndTuningAndRebuildsEveryPlaceholderFromItsTemplate) {
  json level = ReadJsonFile(kContent / "templates/Levels/021.json");
  // The launch spot moved, and its placeholder ball and aim line edited by hand.
  json& shooter = *Child(level, "ShooterPoint");
  shooter["position"] = {1.5, 0.0, -9.5};
  shooter["children"].erase(1);
  (*Child(shooter, "FakeBall"))["position"] = {0.0, 2.0, 0.0};
  // A sliding wall with its own speed and range, placed and turned, and edited in every other way.
  json& wall = Child(level, "ObstacleAnchor")->at("children")[0];
  wall["position"] = {0.5, 0.0, 1.25};
  wall["rotation"] = {0.0, 30.0, 0.0};
  wall["tag"] = "Untagged";
  wall.erase("layer");
  json& item = *Component(wall, "ObstacleItem");
  item["moveSpeed"] = 2.0;
  item["moveLengthAbs"] = 3.0;
  item["isMoveX"] = false;
  item["moveUpSpeed"] = 7.0;
  item["roateSpeed"] = 9.0;
  json& box = *Component(wall, "BoxCollider");
  box["size"] = {5.0, 5.0, 5.0};
  box["friction"] = 0.9;
  box["bounciness"] = 0.7;
  wall["children"] = json::array({{{"name", "Leftover"}}});
  // The hit zone moved and shrunk.
  json& zone = *Child(level, "HitZone");
  zone["position"] = {3.0, 3.0, 3.0};
  (*Component(zone["children"][0], "BoxCollider"))["size"] = {1.0, 1.0, 1.0};
  // A pin made heavier and missing its neck.
  json& pin = Child(level, "BowlingAnchor")->at("children")[2];
  (*Component(pin, "Rigidbody"))["mass"] = 99.0;
  auto& pinComponents = pin["components"];
  pinComponents.erase(3);
  // A bomb placeholder with a radius of its own.
  (*Child(level, "BombAnchor"))["children"] = json::array(
      {{{"name", "Bomb"}, {"position", {1.0, 0.4, 3.0}}, {"components", {{{"type", "Bomb"}, {"Radius", 9.0}}}}}});

  const fs::path file = scratch_.Path() / "021.json";
  game_test::WriteJson(file, level);
  std::vector<glm::vec3> pinPlaces;
  for (const auto& p : Child(level, "BowlingAnchor")->at("children")) {
    pinPlaces.emplace_back(p["position"][0].get<float>(), p["position"][1].get<float>(), p["position"][2].get<float>());
  }

  const ToolRun run = Rebuild({file});
  ASSERT_EQ(run.failed, 0) << run.err;
  EXPECT_NE(run.out.find("rebuilt (6 pins)"), std::string::npos) << run.out;

  json rebuilt = ReadJsonFile(file);
  const std::string prefix = rebuilt.at("name").get<std::string>() + "/";
  {
    SCOPED_TRACE("shooter point");
    json* sp = Child(rebuilt, "ShooterPoint");
    ASSERT_NE(sp, nullptr);
    ExpectVec(*sp, "position", {1.5f, 0, -9.5f}, "ShooterPoint");
    EXPECT_EQ(Body(*sp, prefix), Body(Saved("ShooterPoint"), "")) << "the shooter point is not the template's";
  }
  {
    SCOPED_TRACE("sliding wall");
    json& w = Child(rebuilt, "ObstacleAnchor")->at("children")[0];
    EXPECT_EQ(w.value("name", ""), "MoveWall");
    ExpectVec(w, "position", {0.5f, 0, 1.25f}, "MoveWall");
    ExpectVec(w, "rotation", {0, 30, 0}, "MoveWall");
    json expected = Body(Saved("Obstacles/Wall_Move"), "");
    (*Component(expected, "ObstacleItem"))["moveSpeed"] = 2.0;
    (*Component(expected, "ObstacleItem"))["moveLengthAbs"] = 3.0;
    EXPECT_EQ(Body(w, prefix), expected);
  }
  {
    SCOPED_TRACE("hit zone");
    json* z = Child(rebuilt, "HitZone");
    ASSERT_NE(z, nullptr);
    EXPECT_FALSE(z->contains("position")) << "the hit zone belongs at the level's origin";
    EXPECT_EQ(Body(*z, prefix), Body(Saved("HitZone"), ""));
  }
  {
    SCOPED_TRACE("pins");
    const json expected = Body(Saved("Bowling"), "");
    auto& pins = Child(rebuilt, "BowlingAnchor")->at("children");
    ASSERT_EQ(pins.size(), pinPlaces.size());
    for (size_t i = 0; i < pins.size(); ++i) {
      ExpectVec(pins[i], "position", pinPlaces[i], "pin " + std::to_string(i));
      EXPECT_EQ(Body(pins[i], prefix), expected) << "pin " << i;
    }
  }
  {
    SCOPED_TRACE("bomb");
    auto& bombs = Child(rebuilt, "BombAnchor")->at("children");
    ASSERT_EQ(bombs.size(), 1u);
    ExpectVec(bombs[0], "position", {1.0f, 0.4f, 3.0f}, "Bomb");
    EXPECT_EQ(Body(bombs[0], prefix), Body(Saved("Bomb"), ""));
  }
  // The level's own references still lead to its parts, and the rebuilt level is playable.
  const json& config = *Component(rebuilt, "LevelConfig");
  EXPECT_EQ(config.value("shooterPoint", ""), prefix + "ShooterPoint");
  EXPECT_EQ(config.value("obstacleAnchor", ""), prefix + "ObstacleAnchor");
  std::ostringstream out, err;
  EXPECT_EQ(pinflick::ValidateLevels(kContent, scratch_.Path(), out, err), 0) << err.str();
}

TEST_F(RebuildTest, ALevelWithoutGroupsGetsThemWithItsShooterPointAndHitZone) {
  const fs::path file = scratch_.Path() / "042.json";
  game_test::WriteJson(
      file, {{"name", "Level_042"}, {"components", {{{"type", "LevelConfig"}, {"levelId", "042"}, {"mBallNums", 2}}}}});
  const ToolRun run = Rebuild({file});
  ASSERT_EQ(run.failed, 0) << run.err;

  json rebuilt = ReadJsonFile(file);
  const json& config = *Component(rebuilt, "LevelConfig");
  for (const char* group : {"BowlingAnchor", "ObstacleAnchor", "BombAnchor"}) {
    SCOPED_TRACE(group);
    json* node = Child(rebuilt, group);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->contains("position"));
    EXPECT_FALSE(node->contains("children"));
  }
  EXPECT_EQ(config.value("bowlingAnchor", ""), "Level_042/BowlingAnchor");
  EXPECT_EQ(config.value("obstacleAnchor", ""), "Level_042/ObstacleAnchor");
  EXPECT_EQ(config.value("bombAnchor", ""), "Level_042/BombAnchor");
  EXPECT_EQ(config.value("shooterPoint", ""), "Level_042/ShooterPoint");
  EXPECT_EQ(config.value("mBallNums", 0), 2);
  ASSERT_NE(Child(rebuilt, "ShooterPoint"), nullptr);
  EXPECT_EQ(Body(*Child(rebuilt, "ShooterPoint"), "Level_042/"), Body(Saved("ShooterPoint"), ""));
  ASSERT_NE(Child(rebuilt, "HitZone"), nullptr);
  EXPECT_EQ(Body(*Child(rebuilt, "HitZone"), "Level_042/"), Body(Saved("HitZone"), ""));
}

// `a` and `b` describe the same objects: equal but for how a rotation's angles are written (the
// same turn may read 180 or -180 degrees).
void ExpectSameLevel(const json& a, const json& b, const std::string& where) {
  if (a.is_object() && b.is_object()) {
    for (const auto& [key, value] : a.items()) {
      if (!b.contains(key)) {
        ADD_FAILURE() << where << "/" << key << " is missing";
        continue;
      }
      if (key == "rotation") {
        // As the loader reads them: about z, then x, then y.
        auto q = [](const json& e) {
          auto about = [&](int i, glm::vec3 axis) { return glm::angleAxis(glm::radians(e[i].get<float>()), axis); };
          return about(1, {0, 1, 0}) * about(0, {1, 0, 0}) * about(2, {0, 0, 1});
        };
        EXPECT_NEAR(std::abs(glm::dot(q(value), q(b[key]))), 1.0f, 1e-5f)
            << where << "/rotation " << value << " vs " << b[key];
      } else {
        ExpectSameLevel(value, b[key], where + "/" + key);
      }
    }
    for (const auto& [key, value] : b.items()) {
      if (!a.contains(key)) ADD_FAILURE() << where << "/" << key << " was added";
    }
  } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i) ExpectSameLevel(a[i], b[i], where + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(a, b) << where;
  }
}

TEST_F(RebuildTest, RebuildingAShippedLevelChangesNothing) {
  for (const auto& entry : fs::directory_iterator(kContent / "templates/Levels")) {
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path copy = scratch_.Path() / entry.path().filename();
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    ToolRun run = Rebuild({copy});
    ASSERT_EQ(run.failed, 0) << run.err;
    ExpectSameLevel(ReadJsonFile(entry.path()), ReadJsonFile(copy), entry.path().stem().string());
    // And once more: a rebuilt level rebuilds to itself.
    const json once = ReadJsonFile(copy);
    run = Rebuild({copy});
    ASSERT_EQ(run.failed, 0) << run.err;
    ExpectSameLevel(once, ReadJsonFile(copy), entry.path().stem().string() + " rebuilt twice");
  }
}

struct BrokenCase {
  const char* name;
  std::string text;
  std::string cause;  // a part of the message that tells what is wrong
};

class BrokenLevelTest : public testing::TestWithParam<BrokenCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(BrokenLevelTest, FailsNamingTheFileAndTheCauseAndLeavesItsBytesAlone) {
  const BrokenCase& c = GetParam();
  const fs::path file = scratch_.Path() / "007.json";
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text; }
  // A good level beside it is rebuilt all the same.
  const fs::path good = scratch_.Path() / "001.json";
  fs::copy_file(kContent / "templates/Levels/001.json", good);
  const std::string before = ReadText(file);

  const ToolRun run = Rebuild({file, good});
  EXPECT_EQ(run.failed, 1);
  EXPECT_NE(run.err.find(file.lexically_normal().generic_string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(file), before);
  EXPECT_FALSE(fs::exists(file.string() + ".rebuild"));
  EXPECT_NE(run.out.find("001.json: rebuilt"), std::string::npos) << run.out;
}

const std::string kPinsOnly = R"({"name": "Level_007", "components": [{"type": "LevelConfig", "levelId": "007"}],
  "children": [{"name": "BowlingAnchor", "children": [)";

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLevelTest,
    testing::Values(BrokenCase{"InvalidJson", R"({"name": "Level_007", "components": [)", "parse"},
                    BrokenCase{"UnknownComponent",
                               kPinsOnly + R"({"name": "Pin", "components": [{"type": "Skittle"}]}]}]})", "Skittle"},
                    BrokenCase{"UnknownTemplate", kPinsOnly + R"({"template": "Obstacles/Wall_Nowhere"}]}]})",
                               "Obstacles/Wall_Nowhere"},
                    BrokenCase{"TopObjectWithoutLevelConfig",
                               R"({"name": "Level_007", "children": [{"name": "BowlingAnchor"}]})", "LevelConfig"}),
    [](const testing::TestParamInfo<BrokenCase>& p) { return p.param.name; });

// Bombs that touch go off together at the first physics step, with no ball thrown: a level built
// that way cannot be played as its author meant, so the check refuses it.
TEST(Validate, RefusesTouchingBombs) {
  ScratchFolder scratch;
  json level = json::parse(ReadText(kContent / "templates/Levels/052.json"));
  json* bombs = nullptr;
  for (auto& child : level["children"]) {
    if (child["name"] == "BombAnchor") bombs = &child["children"];
  }
  ASSERT_TRUE(bombs && bombs->size() >= 2);
  auto place = (*bombs)[1]["position"];
  place[0] = place[0].get<float>() + 0.6f;  // two bombs of radius 0.4, 0.6 apart
  (*bombs)[0]["position"] = place;
  std::ofstream(scratch.Path() / "052.json") << level.dump(2);

  std::ostringstream out, err;
  EXPECT_EQ(pinflick::ValidateLevels(kContent, scratch.Path(), out, err), 1);
  EXPECT_NE(err.str().find("two bombs touch"), std::string::npos) << err.str();
}

TEST(Validate, TheShippedLevelsAreAllPlayable) {
  std::ostringstream out, err;
  EXPECT_EQ(pinflick::ValidateLevels(kContent, kContent / "templates/Levels", out, err), 0) << err.str();
  EXPECT_NE(out.str().find("91 of 91 levels ok"), std::string::npos) << out.str();
}

// The check of a folder says each broken level's cause on its own line, naming the file once, and
// keeps its usual line for the good level beside it.
TEST_P(BrokenLevelTest, ValidateNamesTheFileOnceOnItsLine) {
  const fs::path file = scratch_.Path() / "007.json";
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << GetParam().text; }
  fs::copy_file(kContent / "templates/Levels/001.json", scratch_.Path() / "001.json");
  const std::string shown = file.lexically_normal().generic_string();

  std::ostringstream out, err;
  EXPECT_EQ(pinflick::ValidateLevels(kContent, scratch_.Path(), out, err), 1);
  std::istringstream lines(err.str());
  int said = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("007.json") == std::string::npos) continue;
    ++said;
    EXPECT_EQ(line.rfind("pinflick-levels: " + shown + ": ", 0), 0u) << line;
    EXPECT_EQ(line.find(shown, line.find(shown) + shown.size()), std::string::npos)
        << "the file is named twice: " << line;
    EXPECT_NE(line.find(GetParam().cause), std::string::npos) << line;
  }
  EXPECT_GE(said, 1) << err.str();
  const std::string good = (scratch_.Path() / "001.json").lexically_normal().generic_string();
  EXPECT_EQ(out.str(), good + ": ok\n1 of 2 levels ok\n");
}

}  // namespace
