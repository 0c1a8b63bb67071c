// Icons: the glyphs of the icon font (Font Awesome 4.7) by the names sprites give them ("star",
// "lock", "cog"). The names are the font's own, plus a few aliases for what the screens call
// them ("gear", "rotate", "xmark", "house").
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace engine {

struct IconName {
  std::string_view name;
  char32_t codepoint;
};

// The icon font's code point for `name`; nothing when the name is unknown.
std::optional<char32_t> IconCodepoint(std::string_view name);

// Every known name, aliases included, sorted by name.
std::span<const IconName> KnownIcons();

}  // namespace engine
