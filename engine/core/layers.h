// Physics and rendering layers: 32 of them, named. Files and game code refer to layers by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The layer's number, or -1 for an unknown name.
int LayerFromName(std::string_view name);
// The layer's name, or its number as text when it has none.
std::string LayerName(int layer);
// A mask of the named layers; unknown names add nothing.
uint32_t LayerMask(std::initializer_list<std::string_view> names);

}  // namespace engine
