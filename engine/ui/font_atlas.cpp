#include "engine/ui/font_atlas.h"

#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/ui/font_check.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <limits>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Finite on purpose: subtracting two unseeded values must give 0, where infinities would give NaN
// and break the envelope in DistanceAlong.
constexpr float kFar = 1e20f;  // "no seed here" in the squared-distance grids
constexpr int kGap = 1;        // texels left empty between cells, so filtering never bleeds

struct FontFile {
  const char* name;
  const char* systemPath;
};
// Indexed by the FontFace value, so the order here must match the enum.
constexpr std::array<FontFile, 2> kFontFiles = {{
    {"Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
    {"fontawesome-webfont.ttf", "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"},
}};

// How far the field reaches beyond the outline, in raster pixels: enough for a label's outline and
// soft shadow at its size, small enough that small text stays cheap to pack.
int SpreadFor(int pixelSize) { return std::clamp(pixelSize / 8 + 4, 6, 16); }

uint64_t GlyphKey(FontFace face, char32_t codepoint, int pixelSize) {
  return (static_cast<uint64_t>(face) << 40) | (static_cast<uint64_t>(pixelSize) << 24) |
         static_cast<uint64_t>(codepoint);
}

// The content folder's copy of the font when it has one (anything at its name, so that a folder
// or a pipe there is refused rather than passed over), else the system's.
std::filesystem::path FindFontFile(FontFace face) {
  const FontFile& f = kFontFiles[static_cast<size_t>(face)];
  if (Resources::Exists()) {
    const std::string path = std::string("fonts/") + f.name;
    Resources& res = Resources::Get();
    const std::filesystem::path file = res.AssetFile(path);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return file;
  }
  return f.systemPath;
}

// The font's bytes, checked. Throws DataError naming the file when it cannot be read or used.
std::vector<unsigned char> ReadFontFile(const std::filesystem::path& file) {
  const std::string shown = Resources::Exists() ? Resources::Get().ShownName(file) : file.string();
  if (const std::string problem = Resources::CheckPlainFile(file); !problem.empty()) {
    throw DataError(shown, "", "", "cannot read the font: " + problem);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) throw DataError(shown, "", "", "cannot read the font");
  if (const std::string problem = CheckFontBytes(bytes); !problem.empty()) {
    throw DataError(shown, "", "", "not a font the game can use: " + problem);
  }
  return bytes;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// `at` must be below text.size(), as the first byte is read unchecked. Each call moves `at` by at
// least one, so a loop over the text ends even on garbage.
char32_t NextCodepoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  size_t length = 0;
  char32_t cp = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
  }
  // The order matters: the length test comes before the second byte is read, so a sequence cut off
  // at the end of the text is never read past. Only one byte is skipped, which lets decoding pick
  // up again at the next valid lead byte.
  if (length == 0 || at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
    ++at;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(at + i))) {
      ++at;
      return kReplacement;
    }
    // Each following byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and then 0x20AC,
    // the euro sign.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

// One font file and what is known of its glyphs, in em fractions.
struct FaceData {
  bool tried = false;
  bool ok = false;
  // The font info points into these bytes, so they must stay alive and unmoved for as long as
  // `info` is used.
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float emScale = 0.0f;  // em fractions per font unit
  FontMetrics metrics;
  struct CodepointInfo {
    int glyph = 0;
    float advance = 0.0f;
    glm::vec4 bounds{0.0f};
  };
  std::unordered_map<char32_t, CodepointInfo> codepoints;
  std::unordered_map<uint64_t, float> kerning;
};

// A horizontal strip of the atlas, filled from left to right; `x` is where its next cell goes.
// Single cells are not given back, a strip is freed only with the rest by Restart().
struct Shelf {
  int y = 0, height = 0, x = 0;
};

struct FontAtlas::Impl {
  std::array<FaceData, 2> faces;
  std::unordered_map<uint64_t, AtlasGlyph> glyphs;
  std::vector<Shelf> shelves;
  int nextShelfY = 0;
  bool reportedTooBig = false;
  bool holdRestarts = false;  // while prewarming: a full atlas stops the prewarm instead
  // Set by Glyph() when a full atlas would have restarted during a prewarm; Prewarm() reads it to
  // stop and to report failure.
  bool heldRestart = false;
  // Scratch of the distance field, kept between glyphs.
  std::vector<unsigned char> coverage;
  std::vector<float> outer, inner, lineF;
  std::vector<int> lineV;
  std::vector<float> lineZ;

  FaceData& Face(FontFace face) {
    FaceData& f = faces[static_cast<size_t>(face)];
    if (!f.tried) Load(face, f);
    return f;
  }

  static void Load(FontFace face, FaceData& f) {
    f.tried = true;
    const auto file = FindFontFile(face);
    f.bytes = ReadFontFile(file);
    if (!stbtt_InitFont(&f.info, f.bytes.data(), 0)) {
      f.bytes.clear();
      throw DataError(Resources::Exists() ? Resources::Get().ShownName(file) : file.string(), "", "",
                      "not a font the game can use");
    }
    f.ok = true;
    f.emScale = stbtt_ScaleForMappingEmToPixels(&f.info, 1.0f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    f.metrics.ascent = static_cast<float>(ascent) * f.emScale;
    f.metrics.descent = static_cast<float>(descent) * f.emScale;
    f.metrics.lineGap = static_cast<float>(gap) * f.emScale;
    f.metrics.capHeight = f.metrics.ascent;
    if (face == FontFace::Text) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (stbtt_GetCodepointBox(&f.info, 'H', &x0, &y0, &x1, &y1))
        f.metrics.capHeight = static_cast<float>(y1) * f.emScale;
    }
  }

  static const FaceData::CodepointInfo& Info(FaceData& f, char32_t cp) {
    if (auto it = f.codepoints.find(cp); it != f.codepoints.end()) return it->second;
    FaceData::CodepointInfo ci;
    if (f.ok) {
      ci.glyph = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&f.info, ci.glyph, &advance, &lsb);
      ci.advance = static_cast<float>(advance) * f.emScale;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (stbtt_GetGlyphBox(&f.info, ci.glyph, &x0, &y0, &x1, &y1)) {
        ci.bounds =
            glm::vec4(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)) *
            f.emScale;
      }
    } else {
      ci.advance = cp == ' ' ? 0.3f : 0.55f;
    }
    return f.codepoints.emplace(cp, ci).first->second;
  }

  // Squared distances along one line of a grid, in place: the lower envelope of the parabolas
  // rooted at every texel (Felzenszwalb and Huttenlocher's linear-time transform). A line with no
  // seed, or with nothing but seeds at distance 0, stays as it is.
  void DistanceAlong(float* grid, int count, int stride) {
    bool seeded = false, trivial = true;
    for (int i = 0; i < count; ++i) {
      const float f = grid[i * stride];
      seeded = seeded || f < kFar;
      trivial = trivial && f == 0.0f;
    }
    // With no seed there is nothing to measure from, and the other pass may still fill the line;
    // with zeros alone the result would be the same zeros.
    if (!seeded || trivial) return;
    lineF.resize(static_cast<size_t>(count));
    lineV.resize(static_cast<size_t>(count));
    // One entry more than there are texels, because z[k + 1] is written even when every texel has
    // its own parabola.
    lineZ.resize(static_cast<size_t>(count) + 1);
    float* g = lineF.data();  // f(q) + q * q: the parabola's height at the origin
    int* v = lineV.data();
    float* z = lineZ.data();
    for (int q = 0; q < count; ++q) g[q] = grid[q * stride] + static_cast<float>(q * q);
    const float inf = std::numeric_limits<float>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < count; ++q) {
      // Where parabola q starts to lie below the last one kept. Seeds of 0 at texels 0 and 4 give
      // g = 0 and 16, so s = 16 / 8 = 2, halfway between them.
      float s = (g[q] - g[v[k]]) / static_cast<float>(2 * (q - v[k]));
      // A parabola that is overtaken before its own stretch begins is dropped. The loop stops at k
      // = 0 at the latest, as z[0] is minus infinity and s is finite.
      while (s <= z[k]) {
        --k;
        s = (g[q] - g[v[k]]) / static_cast<float>(2 * (q - v[k]));
      }
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = inf;
    }
    // Walks the envelope from left to right. Writing into the grid is fine here because the input
    // heights were copied to `g`.
    k = 0;
    for (int q = 0; q < count; ++q) {
      while (z[k + 1] < static_cast<float>(q)) ++k;
      const int r = v[k];
      grid[q * stride] = g[r] - static_cast<float>(r * r) + static_cast<float>((q - r) * (q - r));
    }
  }

  // Squared distances add up by axis, so columns first and rows over their results give the true
  // distance. A seed 3 texels across and 4 down leaves 16 after the columns and 9 + 16 = 25 after
  // the rows, a distance of 5.
  void DistanceGrid(std::vector<float>& grid, int w, int h) {
    for (int x = 0; x < w; ++x) DistanceAlong(grid.data() + x, h, w);
    for (int y = 0; y < h; ++y) DistanceAlong(grid.data() + static_cast<ptrdiff_t>(y) * w, w, 1);
  }

  // Turns the antialiased coverage of a w x h cell into a distance field written into `out` (rows
  // `stride` apart). Partly covered texels seed both grids with how far their edge is estimated to
  // be (half a texel at 50 % coverage), which keeps the outline where the rasteriser put it.
  void CoverageToField(int w, int h, float spread, uint8_t* out, int stride) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    outer.assign(n, 0.0f);
    inner.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
      const float a = static_cast<float>(coverage[i]) / 255.0f;
      if (a >= 1.0f) {
        inner[i] = kFar;
      } else if (a <= 0.0f) {
        outer[i] = kFar;
      } else {
        const float d = 0.5f - a;
        outer[i] = d > 0.0f ? d * d : 0.0f;
        inner[i] = d < 0.0f ? d * d : 0.0f;
      }
    }
    DistanceGrid(outer, w, h);
    DistanceGrid(inner, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        const float outside = std::sqrt(outer[i]) - std::sqrt(inner[i]);
        const float v = 0.5f - outside / (2.0f * spread);
        // Clamped to 0..1 first, so adding a half rounds.
        out[static_cast<ptrdiff_t>(y) * stride + x] =
            static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
      }
    }
  }

  // A free place for a w x h cell (gap included) on the shelves; false when the atlas is full.
  bool Pack(int w, int h, int atlasSize, int& outX, int& outY) {
    Shelf* best = nullptr;
    for (Shelf& s : shelves) {
      if (s.height < h || s.height > h + h / 4 + 2 || s.x + w > atlasSize) continue;
      if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
      if (nextShelfY + h > atlasSize || w > atlasSize) return false;
      shelves.push_back({nextShelfY, h, 0});
      nextShelfY += h;
      best = &shelves.back();
    }
    outX = best->x;
    outY = best->y;
    best->x += w;
    return true;
  }
};

FontAtlas::FontAtlas(int size) : impl_(std::make_unique<Impl>()), size_(std::max(size, 16)) {}
FontAtlas::~FontAtlas() = default;

int FontAtlas::PixelSize(float fontSize, float canvasScale) {
  const long px = std::lround(fontSize * canvasScale);
  return static_cast<int>(std::clamp<long>(px, 1, kMaxPixelSize));
}

bool FontAtlas::HasGlyph(FontFace face, char32_t codepoint) {
  FaceData& f = impl_->Face(face);
  return f.ok && Impl::Info(f, codepoint).glyph != 0;
}

const FontMetrics& FontAtlas::Metrics(FontFace face) { return impl_->Face(face).metrics; }

float FontAtlas::Advance(FontFace face, char32_t codepoint) { return Impl::Info(impl_->Face(face), codepoint).advance; }

glm::vec4 FontAtlas::Bounds(FontFace face, char32_t codepoint) {
  return Impl::Info(impl_->Face(face), codepoint).bounds;
}

float FontAtlas::Kerning(FontFace face, char32_t left, char32_t right) {
  FaceData& f = impl_->Face(face);
  if (!f.ok) return 0.0f;
  const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
  if (auto it = f.kerning.find(key); it != f.kerning.end()) return it->second;
  const float k =
      static_cast<float>(stbtt_GetGlyphKernAdvance(&f.info, Impl::Info(f, left).glyph, Impl::Info(f, right).glyph)) *
      f.emScale;
  f.kerning.emplace(key, k);
  return k;
}

// The result is in em fractions, to be multiplied by the font size. Kerning does not reach across
// a line break, hence the reset of `previous`.
float FontAtlas::MeasureText(std::string_view utf8) {
  float widest = 0.0f, line = 0.0f;
  char32_t previous = 0;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t cp = NextCodepoint(utf8, at);
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      previous = 0;
      continue;
    }
    if (previous) line += Kerning(FontFace::Text, previous, cp);
    line += Advance(FontFace::Text, cp);
    previous = cp;
  }
  return std::max(widest, line);
}

AtlasGlyph FontAtlas::Glyph(FontFace face, char32_t codepoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const uint64_t key = GlyphKey(face, codepoint, pixelSize);
  if (auto it = impl_->glyphs.find(key); it != impl_->glyphs.end()) return it->second;

  AtlasGlyph g;
  g.pixelSize = pixelSize;
  FaceData& f = impl_->Face(face);
  if (!f.ok) return impl_->glyphs.emplace(key, g).first->second;

  const int glyph = Impl::Info(f, codepoint).glyph;
  const float scale = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(pixelSize));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y down from the baseline
  stbtt_GetGlyphBitmapBox(&f.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  const int spread = SpreadFor(pixelSize);
  const int w = x1 - x0 + 2 * spread, h = y1 - y0 + 2 * spread;
  g.spread = static_cast<float>(spread);
  if (x1 <= x0 || y1 <= y0) return impl_->glyphs.emplace(key, g).first->second;

  if (w + kGap > size_ || h + kGap > size_) {
    if (!impl_->reportedTooBig)
      log::Error("a glyph of {} px does not fit in the {} px font atlas; it draws as nothing", pixelSize, size_);
    impl_->reportedTooBig = true;
    return impl_->glyphs.emplace(key, g).first->second;
  }
  int px = 0, py = 0;
  if (!impl_->Pack(w + kGap, h + kGap, size_, px, py)) {
    if (impl_->holdRestarts) {
      impl_->heldRestart = true;
      return g;
    }
    Restart();
    impl_->Pack(w + kGap, h + kGap, size_, px, py);
  }
  if (!pixels_) {
    pixels_.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size_) * static_cast<size_t>(size_), 1)));
    if (!pixels_) throw std::bad_alloc();
  }

  impl_->coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  stbtt_MakeGlyphBitmap(&f.info, impl_->coverage.data() + spread * w + spread, x1 - x0, y1 - y0, w, scale, scale,
                        glyph);
  impl_->CoverageToField(w, h, static_cast<float>(spread), pixels_.get() + static_cast<ptrdiff_t>(py) * size_ + px,
                         size_);
  // The gap below the cell too: a filtered sample at the cell's edge reads its first row.
  MarkDirty(py, std::min(size_, py + h + kGap));

  const float inv = 1.0f / static_cast<float>(size_);
  g.uvMin = glm::vec2(static_cast<float>(px), static_cast<float>(py)) * inv;
  g.uvMax = glm::vec2(static_cast<float>(px + w), static_cast<float>(py + h)) * inv;
  g.origin = glm::vec2(static_cast<float>(x0 - spread), static_cast<float>(-(y1 + spread)));
  g.size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
  g.blank = false;
  return impl_->glyphs.emplace(key, g).first->second;
}

bool FontAtlas::Prewarm(std::span<const float> fontSizes, float canvasScale) {
  impl_->holdRestarts = true;
  impl_->heldRestart = false;
  for (const float fontSize : fontSizes) {
    const int px = PixelSize(fontSize, canvasScale);
    for (char32_t cp = 0x20; cp < 0x7F && !impl_->heldRestart; ++cp) Glyph(FontFace::Text, cp, px);
    if (impl_->heldRestart) {
      log::Warn("the font atlas filled up while preparing text at {} px", px);
      break;
    }
  }
  // Must be cleared on every way out, or a full atlas would go on yielding blank glyphs instead of
  // restarting.
  impl_->holdRestarts = false;
  return !impl_->heldRestart;
}

void FontAtlas::Restart() {
  impl_->glyphs.clear();
  impl_->shelves.clear();
  impl_->nextShelfY = 0;
  pixels_.reset();  // fresh zeroed memory when the next glyph is packed
  ++generation_;
  dirtyBegin_ = dirtyEnd_ = 0;
  ++revision_;
}

void FontAtlas::FreeBytes::operator()(uint8_t* bytes) const { std::free(bytes); }

std::span<const uint8_t> FontAtlas::pixels() const {
  if (!pixels_) return {};
  return {pixels_.get(), static_cast<size_t>(size_) * static_cast<size_t>(size_)};
}

int FontAtlas::usedRows() const { return pixels_ ? impl_->nextShelfY : 0; }

// Keeps one range, empty when both ends are equal. Rows 10..20 and then 50..60 become 10..60, so
// untouched rows between may be uploaded too.
void FontAtlas::MarkDirty(int y0, int y1) {
  if (dirtyBegin_ == dirtyEnd_) {
    dirtyBegin_ = y0;
    dirtyEnd_ = y1;
  } else {
    dirtyBegin_ = std::min(dirtyBegin_, y0);
    dirtyEnd_ = std::max(dirtyEnd_, y1);
  }
  ++revision_;
}

// Reading resets the range, so a second consumer would miss changes; such a one can compare
// revision() instead.
std::pair<int, int> FontAtlas::TakeDirtyRows() {
  const std::pair<int, int> rows{dirtyBegin_, dirtyEnd_};
  dirtyBegin_ = dirtyEnd_ = 0;
  return rows;
}

size_t FontAtlas::glyphCount() const { return impl_->glyphs.size(); }

}  // namespace engine
