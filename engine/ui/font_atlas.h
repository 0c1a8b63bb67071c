// FontAtlas: the glyphs of the text font (Comfortaa Bold) and the icon font (Font Awesome 4.7),
// rasterised at the pixel sizes they are drawn at and packed into one single-channel texture that
// all text and icons share, so that a screen of widgets needs no texture switch.
//
// Each glyph is kept as a signed distance field: a texel holds 0.5 on the outline, more inside,
// less outside, reaching 1 and 0 at `spread` raster pixels in and out (the cell's padding). The
// fragment stage turns it into crisp antialiased edges at any scale, and the same glyph gives the
// outline and the soft shadow of a label.
//
// Glyphs are cached by (font, code point, pixel size) and packed on shelves. When the texture is
// full it starts afresh: every cached glyph is forgotten and generation() counts up, so whoever
// drew with older cells draws again and the renderer uploads the whole texture.
//
// The fonts are read on first use from the content folder's fonts/ (the app's build copies them
// there) or, when absent, from the system's font folders. They are checked before use (font_check.h):
// a font that cannot be read or used throws DataError naming the file, from the first call that
// needs it, and stops the game as a broken level does.
//
// Main thread only.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class FontFace { Text, Icons };

// One glyph's cell in the atlas.
struct AtlasGlyph {
  glm::vec2 uvMin{0.0f};   // texture coordinates of the cell's top left corner
  glm::vec2 uvMax{0.0f};   // ... and of its bottom right corner
  glm::vec2 origin{0.0f};  // the cell's bottom left corner from the pen on the baseline; raster px, y up
  glm::vec2 size{0.0f};    // the cell in raster pixels, padding included
  float spread = 0.0f;     // raster pixels from the outline to where the field reaches 0 or 1
  int pixelSize = 0;       // raster pixels per em
  bool blank = true;       // nothing to draw (a space)
};

// Vertical metrics of a font, as fractions of its em; y up from the baseline.
struct FontMetrics {
  float ascent = 0.8f;
  float descent = -0.2f;  // below the baseline: negative
  float lineGap = 0.0f;
  float capHeight = 0.7f;  // the top of a capital letter
  float lineHeight() const { return ascent - descent + lineGap; }
};

// Decodes the UTF-8 code point that starts at `text[at]` and moves `at` past it. Malformed or
// truncated sequences, overlong forms and surrogates decode as U+FFFD and skip one byte.
char32_t NextCodepoint(std::string_view text, size_t& at);

class FontAtlas {
 public:
  static constexpr int kDefaultSize = 2048;
  static constexpr int kMaxPixelSize = 512;

  // A square texture of `size` texels a side.
  explicit FontAtlas(int size = kDefaultSize);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The raster size for glyphs drawn `fontSize` canvas units high at `canvasScale` screen pixels
  // per canvas unit: rounded, within 1..kMaxPixelSize.
  static int PixelSize(float fontSize, float canvasScale);

  // The glyph of `codepoint` at `pixelSize` raster pixels per em, rasterised and packed the first
  // time it is asked for. A code point the font lacks gives the font's missing-glyph shape.
  AtlasGlyph Glyph(FontFace face, char32_t codepoint, int pixelSize);
  bool HasGlyph(FontFace face, char32_t codepoint);

  // Metrics for laying out text, in fractions of the em, the same at every pixel size.
  const FontMetrics& Metrics(FontFace face);
  float Advance(FontFace face, char32_t codepoint);
  float Kerning(FontFace face, char32_t left, char32_t right);
  // The glyph's outline box: x0, y0 (bottom), x1, y1 (top); y up from the baseline.
  glm::vec4 Bounds(FontFace face, char32_t codepoint);
  // The width of the widest line ('\n' separates lines) of UTF-8 text in the text font.
  float MeasureText(std::string_view utf8);

  // Rasterises printable ASCII (U+0020 to U+007E) of the text font at the pixel size of each font
  // size at `canvasScale`, so that the first frames find their glyphs ready. Stops early, and
  // returns false, rather than start the atlas afresh and lose what it packed.
  bool Prewarm(std::span<const float> fontSizes, float canvasScale);

  // The texture: size() x size() bytes, rows from the top; empty until the first glyph is packed.
  // Rows from usedRows() down hold nothing yet, and their memory is not touched.
  int size() const { return size_; }
  std::span<const uint8_t> pixels() const;
  int usedRows() const;
  // Counts the fresh starts; the cells of glyphs handed out before a change are no longer valid.
  uint64_t generation() const { return generation_; }
  // Counts every change of the texture's contents.
  uint64_t revision() const { return revision_; }
  // The rows changed since the last call, [first, end), and forgets them; {0, 0} when none.
  std::pair<int, int> TakeDirtyRows();
  size_t glyphCount() const;

  struct Impl;

 private:
  void Restart();
  void MarkDirty(int y0, int y1);

  struct FreeBytes {
    void operator()(uint8_t* bytes) const;
  };

  std::unique_ptr<Impl> impl_;
  int size_;
  // Zeroed by the allocator (calloc): a fresh atlas takes memory only for the rows it fills.
  std::unique_ptr<uint8_t[], FreeBytes> pixels_;
  uint64_t generation_ = 0;
  uint64_t revision_ = 0;
  int dirtyBegin_ = 0, dirtyEnd_ = 0;
};

}  // namespace engine
