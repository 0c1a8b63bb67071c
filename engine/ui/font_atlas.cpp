#include "engine/ui/font_atlas.h"

namespace engine {
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;
}  // namespace engine
