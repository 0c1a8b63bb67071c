/*
 * Rasterises anti-aliased shapes, pictures and text into a straight-alpha RGBA byte buffer, and
 * loads and saves that buffer as PNG. A shape is a signed distance function: FillCovered samples
 * it at the pixel centres of a clipped box, and Blend composites the resulting coverage. Blend,
 * Set and At check bounds themselves, so a drawing may hang over any edge of its target. Text is
 * gathered in a coverage mask of its own before it touches the image, so that overlapping glyphs
 * and the outline composite as one shape. A Font measures and draws only after Load has found a
 * readable face; until then its widths are 0 and its drawing does nothing.
 */
#include "picture.h"

// The PNG reader and the glyph rasteriser are private copies (the engine has no reader, and its
// rasteriser is private to the glyph atlas); the PNG writer is the renderer's
// (engine/render/stb_write.cpp).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace pinflick::picture {
namespace {

// Distances turn into coverage through this clamp: half a pixel or more inside gives 1, the edge
// itself 0.5, half a pixel or more outside 0.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Coverage of a pixel by a shape from its signed distance (negative inside), in pixels.
float FromDistance(float d) { return Clamp01(0.5f - d); }

// Measures to the rectangle shrunk by r on every side, then takes r off again, which rounds the
// corners. For the box 0..10 with r = 2 the inner half extent is 3: the centre gives q = (-3, -3)
// and so -3 - 2 = -5, the distance to the nearest side, while the corner (10, 10) gives q = (2, 2)
// and 2.83 - 2 = 0.83, just outside.
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
  const float qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  // At most one of the first two terms is nonzero: `outside` beyond the inner rectangle, the min()
  // within it.
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Projects the point on the segment and clamps the position to its ends, so distances past an end
// are measured from the end point; a stroke made from this has round caps.
float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  // A segment of no length would divide by zero; with t = 0 it is treated as the point (x0, y0).
  const float t = len2 > 0.0f ? Clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0.0f;
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// The next code point of UTF-8 `text` from `at`; a malformed byte reads as '?'.
char32_t NextCodepoint(std::string_view text, size_t& at) {
  // Needs at < text.size(), which the callers' loops check. The position moves on by at least one
  // byte each call, so those loops end on any input.
  const auto b0 = static_cast<unsigned char>(text[at++]);
  if (b0 < 0x80) return b0;
  // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a character, so one
  // met here is malformed.
  int more = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  // Only the first byte has been consumed at this point, so after a '?' reading resumes at the
  // very next byte.
  if (more < 0 || at + static_cast<size_t>(more) > text.size()) return U'?';
  // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes. For
  // C3 A9, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, which is é.
  char32_t cp = b0 & (0x3F >> more);
  for (; more > 0; --more) cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  return cp;
}

constexpr const char* kFontName = "Comfortaa-Bold.ttf";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

}  // namespace

// Negative sizes become 0 before the casts to size_t, where they would turn into huge numbers.
// From here on pixels_ holds exactly width * height * 4 bytes, which the index arithmetic below
// relies on.
Image::Image(int width, int height, Rgba fill) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
    pixels_[i + 3] = fill.a;
  }
}

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // The factors are widened before multiplying, so the index of a large picture does not overflow
  // int.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Source-over for straight alpha: both colours are weighted by their share of the resulting
// opacity and divided by it again. Black at coverage 0.5 over opaque white gives a = 0.5, da =
// 0.5, outA = 1 and channels of 127.5, rounded to 128. Over a fully transparent pixel da is 0, so
// the colour arrives unchanged and only the alpha is reduced.
void Image::Blend(int x, int y, Rgba c, float coverage) {
  const float a = static_cast<float>(c.a) / 255.0f * Clamp01(coverage);
  // Leaving when a is 0 also guarantees outA > 0 for the division in mix.
  if (a <= 0.0f || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const Rgba d = At(x, y);
  const float da = static_cast<float>(d.a) / 255.0f * (1.0f - a);
  const float outA = a + da;
  const auto mix = [&](uint8_t s, uint8_t t) {
    return static_cast<uint8_t>(std::lround((static_cast<float>(s) * a + static_cast<float>(t) * da) / outA));
  };
  Set(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<uint8_t>(std::lround(outA * 255.0f))});
}

void Image::FillRect(float x0, float y0, float x1, float y1, Rgba c) {
  // ceil(v - 0.5) is the first pixel whose centre is at or past v. For x0 = 1.5 and x1 = 3.5 that
  // gives pixels 1 and 2; pixel 3, centred on 3.5, belongs to a rectangle starting there, so
  // neighbours sharing an edge neither overlap nor leave a gap.
  const int ix0 = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f)));
  const int iy0 = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1 - 0.5f)));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1 - 0.5f)));
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) Blend(x, y, c);
  }
}

// The box must enclose the whole shape, since `coverage` is never asked about pixels beyond it.
// Being defined here, the template can be used only by this source file.
template <typename Coverage>
void Image::FillCovered(float x0, float y0, float x1, float y1, Rgba c, Coverage coverage) {
  // Coverage reaches half a pixel past the shape's edge, so the box is widened by one pixel on
  // each side before it is clipped to the image.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x)
      Blend(x, y, c, coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
  }
}

void Image::FillRoundedRect(float x0, float y0, float x1, float y1, float radius, Rgba c) {
  // A radius above half the shorter side would make the inner rectangle's extents negative; at the
  // limit the ends are semicircles. The corners must come in order (x0 <= x1, y0 <= y1), because
  // std::clamp needs an upper bound that is not below the lower.
  const float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
  FillCovered(x0, y0, x1, y1, c,
              [&](float px, float py) { return FromDistance(RoundedRectDistance(px, py, x0, y0, x1, y1, r)); });
}

void Image::FillCircle(float cx, float cy, float radius, Rgba c) {
  FillCovered(cx - radius, cy - radius, cx + radius, cy + radius, c,
              [&](float px, float py) { return FromDistance(std::hypot(px - cx, py - cy) - radius); });
}

// The stroke is centred on the circle, half its width to either side: radius 10 and width 4 cover
// the ring from 8 to 12, and a pixel centred at distance 12 gets coverage 0.5.
void Image::StrokeCircle(float cx, float cy, float radius, float width, Rgba c) {
  const float reach = radius + width * 0.5f;
  FillCovered(cx - reach, cy - reach, cx + reach, cy + reach, c, [&](float px, float py) {
    return FromDistance(std::abs(std::hypot(px - cx, py - cy) - radius) - width * 0.5f);
  });
}

// Everything within half the width of the segment; equal end points draw a round dot.
void Image::DrawLine(float x0, float y0, float x1, float y1, float width, Rgba c) {
  const float h = width * 0.5f;
  FillCovered(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, c,
              [&](float px, float py) { return FromDistance(SegmentDistance(px, py, x0, y0, x1, y1) - h); });
}

// The position may be negative or run past the far edges: Blend drops the pixels that fall
// outside.
void Image::Draw(const Image& src, int x, int y) {
  for (int sy = 0; sy < src.height(); ++sy) {
    for (int sx = 0; sx < src.width(); ++sx) Blend(x + sx, y + sy, src.At(sx, sy));
  }
}

void Image::DrawRounded(const Image& src, int x, int y, float radius) {
  const float w = static_cast<float>(src.width()), h = static_cast<float>(src.height());
  const float r = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  for (int sy = 0; sy < src.height(); ++sy) {
    for (int sx = 0; sx < src.width(); ++sx) {
      // Measured in the source's own coordinates, so the corners rounded are those of the picture,
      // wherever it is placed. The coverage multiplies the alpha the source pixel already has.
      const float inside = FromDistance(
          RoundedRectDistance(static_cast<float>(sx) + 0.5f, static_cast<float>(sy) + 0.5f, 0, 0, w, h, r));
      Blend(x + sx, y + sy, src.At(sx, sy), inside);
    }
  }
}

Image Image::Resized(int width, int height) const {
  Image out(width, height);
  // Also keeps a target size of 0 out of the divisions below.
  if (empty() || out.empty()) return out;
  // Premultiplied sums over each target pixel's source area, so that transparent pixels carry no
  // colour into their neighbours.
  const float sx = static_cast<float>(width_) / static_cast<float>(width);
  const float sy = static_cast<float>(height_) / static_cast<float>(height);
  // Calls `each` with every source pixel that [lo, hi) touches and the length of the overlap.
  // Shrinking 3 pixels to 2 gives steps of 1.5: the first target pixel takes pixel 0 with weight 1
  // and pixel 1 with weight 0.5. The limit keeps a bound that rounding pushed past the last pixel
  // inside the image.
  const auto weights = [](float lo, float hi, int limit, auto&& each) {
    const int first = static_cast<int>(std::floor(lo));
    const int last = std::min(static_cast<int>(std::ceil(hi)), limit);
    for (int i = std::max(first, 0); i < last; ++i) {
      const float w = std::min(hi, static_cast<float>(i + 1)) - std::max(lo, static_cast<float>(i));
      if (w > 0.0f) each(i, w);
    }
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      float area = 0.0f;
      weights(static_cast<float>(y) * sy, static_cast<float>(y + 1) * sy, height_, [&](int yy, float wy) {
        weights(static_cast<float>(x) * sx, static_cast<float>(x + 1) * sx, width_, [&](int xx, float wx) {
          const Rgba p = At(xx, yy);
          const float w = wx * wy;
          const float a = static_cast<float>(p.a) * w;
          sum[0] += static_cast<float>(p.r) * a;
          sum[1] += static_cast<float>(p.g) * a;
          sum[2] += static_cast<float>(p.b) * a;
          sum[3] += a;
          area += w;
        });
      });
      // Nothing visible lies below this pixel; it stays transparent black, and the division by the
      // summed alpha is avoided.
      if (sum[3] <= 0.0f || area <= 0.0f) continue;
      // Dividing by the summed alpha turns the colour straight again, while alpha itself is
      // averaged over the area. An opaque red pixel beside a transparent one, halved to one pixel,
      // stays full red with alpha 127.5, rounded to 128.
      const auto channel = [&](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v / sum[3], 0.0f, 255.0f)));
      };
      out.Set(x, y,
              {channel(sum[0]), channel(sum[1]), channel(sum[2]), static_cast<uint8_t>(std::lround(sum[3] / area))});
    }
  }
  return out;
}

std::optional<Image> ReadPng(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb_image deliver RGBA whatever the file holds. The buffer belongs to
  // stb_image, so it is copied into the Image and then released with stbi_image_free.
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = "cannot read " + file.string() + ": " + stbi_failure_reason();
    return std::nullopt;
  }
  Image image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      image.Set(x, y, {p[0], p[1], p[2], p[3]});
    }
  }
  stbi_image_free(data);
  return image;
}

bool WritePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  // An empty image is refused before the writer is called and reported as a failed write. The last
  // argument is the length of a row in bytes.
  if (image.empty() || !stbi_write_png(file.string().c_str(), image.width(), image.height(), 4, image.pixels().data(),
                                       image.width() * 4)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// `info` keeps a pointer into `data`, so the bytes must live as long as it does and must not
// change after stbtt_InitFont.
struct Font::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float ascent = 0, capHeight = 0;  // fractions of the em
};

// Defaulted here rather than in the header, because the unique_ptr can destroy a Face only where
// the type is complete.
Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

Font Font::Load(const std::filesystem::path& contentDir, std::string* error) {
  Font font;
  std::error_code ec;
  std::filesystem::path file = contentDir / "fonts" / kFontName;
  // With the error_code a failing lookup counts as an absent file and does not throw. `file` then
  // names the system font, so a later error message tells the path really tried.
  if (!std::filesystem::exists(file, ec)) file = kSystemFont;
  std::ifstream in(file, std::ios::binary);
  auto face = std::make_unique<Face>();
  face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An unreadable file leaves `data` empty, which has to be caught before stb_truetype looks at
  // the bytes.
  if (face->data.empty() ||
      !stbtt_InitFont(&face->info, face->data.data(), stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
    if (error) *error = "cannot read the font " + file.string();
    return font;
  }
  // The scale for an em of one pixel, so the metrics kept are fractions that only need multiplying
  // by a text size.
  const float em = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  face->ascent = static_cast<float>(ascent) * em;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The top of the box of 'H' is the capital height; a font without that glyph falls back to nine
  // tenths of its ascent.
  face->capHeight =
      stbtt_GetCodepointBox(&face->info, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * em : face->ascent * 0.9f;
  font.face_ = std::move(face);
  return font;
}

bool Font::ok() const { return face_ != nullptr; }

float Font::CapHeight(float size) const { return face_ ? face_->capHeight * size : 0.0f; }

// Adds up kerning and advances exactly as Draw moves its pen. The two must stay alike, or centred
// and right-aligned text would shift.
float Font::Width(std::string_view text, float size) const {
  if (!face_) return 0.0f;
  const float scale = stbtt_ScaleForMappingEmToPixels(&face_->info, size);
  float width = 0.0f;
  char32_t previous = 0;
  for (size_t at = 0; at < text.size();) {
    const char32_t cp = NextCodepoint(text, at);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, static_cast<int>(cp), &advance, &bearing);
    // 0 means that no character came before, so the first one gets no kerning.
    if (previous)
      width += static_cast<float>(
                   stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(previous), static_cast<int>(cp))) *
               scale;
    width += static_cast<float>(advance) * scale;
    previous = cp;
  }
  return width;
}

void Font::Draw(Image& image, std::string_view text, float x, float baseline, const TextStyle& style) const {
  if (!face_ || text.empty()) return;
  const stbtt_fontinfo& info = face_->info;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, style.size);
  const float width = Width(text, style.size);
  // `x` becomes the left edge in all three alignments: a text 80 wide at x = 100 starts at 100, 60
  // or 20.
  float pen = style.align == Align::Left ? x : style.align == Align::Center ? x - width * 0.5f : x - width;

  // The text's coverage in a mask over its box (with room for the outline), then the outline and
  // the glyphs blended from it.
  const int pad = static_cast<int>(std::ceil(style.outline)) + 2;
  // (left, top) is the image position of the mask's first pixel; glyph positions are converted to
  // mask coordinates by subtracting it, and the blending at the end adds it back.
  const int left = static_cast<int>(std::floor(pen)) - pad;
  const int top = static_cast<int>(std::floor(baseline - face_->ascent * style.size * 1.2f)) - pad;
  const int maskW = static_cast<int>(std::ceil(width + style.size * 0.3f)) + 2 * pad;
  const int maskH = static_cast<int>(std::ceil(style.size * 1.6f)) + 2 * pad;
  std::vector<float> mask(static_cast<size_t>(maskW) * static_cast<size_t>(maskH), 0.0f);
  std::vector<unsigned char> glyph;
  char32_t previous = 0;
  for (size_t at = 0; at < text.size();) {
    const char32_t cp = NextCodepoint(text, at);
    const int code = static_cast<int>(cp);
    if (previous)
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<int>(previous), code)) * scale;
    // The fraction of the pen position goes to the rasteriser, which keeps letter spacing even: a
    // pen at 12.75 draws at pixel 12 with a shift of 0.75. floor() keeps the shift within 0..1
    // left of the image too.
    const float whole = std::floor(pen);
    const float shift = pen - whole;
    int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, code, scale, scale, shift, 0.0f, &gx0, &gy0, &gx1, &gy1);
    const int gw = gx1 - gx0, gh = gy1 - gy0;
    // A space has an empty box and only moves the pen.
    if (gw > 0 && gh > 0) {
      glyph.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
      stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shift, 0.0f, code);
      const int ox = static_cast<int>(whole) + gx0 - left;
      // The baseline is rounded to a whole pixel, for all glyphs alike; gy0 is negative for the
      // part of a glyph above it.
      const int oy = static_cast<int>(std::lround(baseline)) + gy0 - top;
      for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
          const int mx = ox + gx, my = oy + gy;
          if (mx < 0 || my < 0 || mx >= maskW || my >= maskH) continue;
          float& m = mask[static_cast<size_t>(my) * static_cast<size_t>(maskW) + static_cast<size_t>(mx)];
          // The larger coverage wins instead of the sum, so glyphs that overlap do not darken
          // where they meet.
          m = std::max(m, static_cast<float>(
                              glyph[static_cast<size_t>(gy) * static_cast<size_t>(gw) + static_cast<size_t>(gx)]) /
                              255.0f);
        }
      }
    }
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, code, &advance, &bearing);
    pen += static_cast<float>(advance) * scale;
    previous = cp;
  }
  // Reads as 0 beyond the mask, since the outline's search looks past its borders.
  const auto maskAt = [&](int mx, int my) {
    if (mx < 0 || my < 0 || mx >= maskW || my >= maskH) return 0.0f;
    return mask[static_cast<size_t>(my) * static_cast<size_t>(maskW) + static_cast<size_t>(mx)];
  };
  if (style.outline > 0.0f) {
    // The mask grown by the outline's width: each pixel takes the strongest coverage within reach,
    // fading over the last pixel of the reach.
    const int reach = static_cast<int>(std::ceil(style.outline));
    for (int my = 0; my < maskH; ++my) {
      for (int mx = 0; mx < maskW; ++mx) {
        float grown = 0.0f;
        // Stops once a row has brought full coverage, as nothing stronger can follow. With an
        // outline of 2 the fade is 1 at distance 1, 0.5 at distance 2 and 0 at 2.83, the corner of
        // the search square.
        for (int dy = -reach; dy <= reach && grown < 1.0f; ++dy) {
          for (int dx = -reach; dx <= reach; ++dx) {
            const float fade =
                Clamp01(style.outline + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
            if (fade > 0.0f) grown = std::max(grown, maskAt(mx + dx, my + dy) * fade);
          }
        }
        // The grown mask includes the glyphs themselves, so the outline colour also lies beneath
        // them; the text colour has to be blended afterwards.
        image.Blend(left + mx, top + my, style.outlineColour, grown);
      }
    }
  }
  for (int my = 0; my < maskH; ++my) {
    for (int mx = 0; mx < maskW; ++mx) image.Blend(left + mx, top + my, style.colour, maskAt(mx, my));
  }
}

}  // namespace pinflick::picture
