// What the shipped content folder says a fresh install starts with: the catalogue of the game
// scene (its balls and, through each level template, the level ids) and the first level.
#pragma once

#include "game_test_support.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace game_test {

inline const fs::path kContent = PF_TEST_CONTENT_DIR;

inline nlohmann::json ReadContentJson(const fs::path& file) {
  const std::string text = ReadText(file);
  if (text.empty()) ADD_FAILURE() << "cannot read " << file;
  return nlohmann::json::parse(text, nullptr, false);
}

// The first component of `type` on `node` or below it, or null.
inline const nlohmann::json* FindComponent(const nlohmann::json& node, const std::string& type) {
  if (auto it = node.find("components"); it != node.end()) {
    for (const auto& c : *it) {
      if (c.value("type", "") == type) return &c;
    }
  }
  if (auto it = node.find("children"); it != node.end()) {
    for (const auto& child : *it) {
      if (const auto* c = FindComponent(child, type)) return c;
    }
  }
  return nullptr;
}

struct ShippedCatalogue {
  std::vector<std::pair<std::string, bool>> balls;  // id, unlocked
  std::vector<std::string> levelIds;                // in catalogue order
  std::vector<std::string> levelTemplates;
};

inline ShippedCatalogue ReadShippedCatalogue() {
  ShippedCatalogue out;
  const auto scene = ReadContentJson(kContent / "scenes" / "game.json");
  const nlohmann::json* catalogue = nullptr;
  for (const auto& o : scene.at("objects")) {
    if ((catalogue = FindComponent(o, "TemplateManager"))) break;
  }
  if (!catalogue) {
    ADD_FAILURE() << "the game scene has no TemplateManager";
    return out;
  }
  for (const auto& p : catalogue->at("playerTemplates"))
    out.balls.emplace_back(p.at("id").get<std::string>(), p.value("unlocked", false));
  for (const auto& t : catalogue->at("levelTemplates")) {
    const std::string path = t.get<std::string>();
    out.levelTemplates.push_back(path);
    const auto level = ReadContentJson(kContent / "templates" / (path + ".json"));
    const nlohmann::json* config = FindComponent(level, "LevelConfig");
    out.levelIds.push_back(config ? config->value("levelId", "001") : "?");
  }
  return out;
}

// The three progress records of a fresh install, entry by entry.
inline std::map<std::string, std::map<std::string, std::string>> FreshRecords(const ShippedCatalogue& c) {
  std::map<std::string, std::map<std::string, std::string>> records;
  for (const auto& [id, unlocked] : c.balls) {
    records["Characters"][id] = unlocked ? "True" : "False";
    records["CharacterAds"][id] = "0";
  }
  for (const auto& id : c.levelIds) records["LevelData"][id] = id == "001" ? "-1" : "-999";
  return records;
}

// Level 1 as authored: its balls and its pins.
struct ShippedLevel {
  int balls = 0;
  int pins = 0;
};

inline ShippedLevel ReadFirstLevel(const ShippedCatalogue& c) {
  ShippedLevel out;
  if (c.levelTemplates.empty()) return out;
  const auto level = ReadContentJson(kContent / "templates" / (c.levelTemplates.front() + ".json"));
  if (const auto* config = FindComponent(level, "LevelConfig")) out.balls = config->value("mBallNums", 0);
  for (const auto& child : level.value("children", nlohmann::json::array())) {
    if (child.value("name", "") == "BowlingAnchor")
      out.pins = static_cast<int>(child.value("children", nlohmann::json::array()).size());
  }
  return out;
}

}  // namespace game_test
