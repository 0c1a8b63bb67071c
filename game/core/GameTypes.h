// Types the whole game shares. Their numeric values are stored and must never change.
#pragma once

#include "engine/data/codecs.h"

#include <array>
#include <string>
#include <string_view>

namespace pinflick {

enum class E_GameState { ReadyGame = 0, RunGame = 1, PauseGame = 2, OverGame = 3 };

enum class GameStyle { StyleGreen = 0, StyleYellow = 1, StyleBlue = 2, StylePurple = 3, StyleWhite = 4 };
inline constexpr int kGameStyleCount = 5;

enum class ObstacleType {
  StaticWall = 0,
  MoveWall = 1,
  RotateWall = 2,
  BouncyWall = 3,
  TriangleWall = 4,
  MoveUpWall = 5,
  SpeedGround = 6,
  RotateCircle = 7,
};

std::string_view GameStateName(E_GameState state);

// One ball skin of the catalogue.
struct PlayerData {
  std::string id = "001";            // three digits with leading zeros, unique in the catalogue
  std::string price;                 // price in coins, decimal text
  bool unlocked = false;             // unlocked before any progress exists
  engine::AssetRef playerMesh;       // shown on the placeholder ball at the launch spot
  engine::TemplateRef ballTemplate;  // the ball launched with this skin
};

// Empty when `price` is a price the shop can ask: no text (not for sale) or a whole number of
// coins from 0 to 2147483647 in decimal digits; else what is wrong with it.
std::string CheckPrice(const std::string& price);

// "001" for 1.
std::string ThreeDigitId(int n);

}  // namespace pinflick

namespace engine {

template <>
struct EnumNames<pinflick::E_GameState> {
  static constexpr std::array<std::string_view, 4> names = {"ReadyGame", "RunGame", "PauseGame", "OverGame"};
};
template <>
struct EnumNames<pinflick::GameStyle> {
  static constexpr std::array<std::string_view, 5> names = {"StyleGreen", "StyleYellow", "StyleBlue", "StylePurple",
                                                            "StyleWhite"};
};
template <>
struct EnumNames<pinflick::ObstacleType> {
  static constexpr std::array<std::string_view, 8> names = {"StaticWall",  "MoveWall",     "RotateWall",
                                                            "BouncyWall",  "TriangleWall", "MoveUpWall",
                                                            "SpeedGround", "RotateCircle"};
};
template <>
struct RecordFields<pinflick::PlayerData> {
  static void Describe(RecordBuilder<pinflick::PlayerData>& b) {
    b.Field("id", &pinflick::PlayerData::id)
        .Field("price", &pinflick::PlayerData::price, pinflick::CheckPrice)
        .Field("unlocked", &pinflick::PlayerData::unlocked)
        .Field("playerMesh", &pinflick::PlayerData::playerMesh)
        .Field("ballTemplate", &pinflick::PlayerData::ballTemplate);
  }
};

}  // namespace engine
