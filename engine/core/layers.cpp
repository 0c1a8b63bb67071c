#include "engine/core/layers.h"

#include <array>

namespace engine {
namespace {

// Fixed for the whole game: layers are stored by name in files, by number in masks.
constexpr std::array<std::string_view, 32> kLayerNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Wall",
    "Ball",    "Pin",           "Effect",         "", "",      "",   "",
};

}  // namespace

int LayerFromName(std::string_view name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < kLayerNames.size(); ++i) {
    if (kLayerNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string LayerName(int layer) {
  if (layer >= 0 && layer < 32 && !kLayerNames[layer].empty()) return std::string(kLayerNames[layer]);
  return std::to_string(layer);
}

uint32_t LayerMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto n : names) {
    const int l = LayerFromName(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

}  // namespace engine
