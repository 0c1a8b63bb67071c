// SpriteSheet: the named sprite looks of content/ui/sprites.json.
#pragma once

namespace engine {

class SpriteSheet {
 public:
  SpriteSheet();
  ~SpriteSheet();
};

}  // namespace engine
