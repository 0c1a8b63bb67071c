// Screen: marks a component as one of the game's screens or overlays (the state dump lists those
// shown). BasePanel is one; a panel that stands on its own derives from it beside Component.
#pragma once

namespace pinflick {

class Screen {
 public:
  virtual ~Screen() = default;
};

}  // namespace pinflick
