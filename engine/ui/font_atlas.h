// FontAtlas: glyphs of the text font (Comfortaa Bold) and the icon font (Font Awesome), rasterised
// at the pixel sizes they are drawn at and packed into one single-channel texture.
#pragma once

namespace engine {

class FontAtlas {
 public:
  FontAtlas();
  ~FontAtlas();
};

}  // namespace engine
