#include "engine/ui/sprite_sheet.h"

namespace engine {
SpriteSheet::SpriteSheet() = default;
SpriteSheet::~SpriteSheet() = default;
}  // namespace engine
