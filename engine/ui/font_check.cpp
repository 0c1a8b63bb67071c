#include "engine/ui/font_check.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {
namespace {

// A table of the file: where it starts and how long it is, both inside the file.
struct Table {
  size_t offset = 0;
  size_t length = 0;
};

class FontBytes {
 public:
  explicit FontBytes(std::span<const unsigned char> bytes) : b_(bytes) {}

  bool Has(size_t at, size_t count) const { return at <= b_.size() && count <= b_.size() - at; }
  uint32_t U16(size_t at) const { return Has(at, 2) ? (uint32_t{b_[at]} << 8) | b_[at + 1] : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? (U16(at) << 16) | U16(at + 2) : 0; }
  size_t size() const { return b_.size(); }
  std::string_view Tag(size_t at) const { return {reinterpret_cast<const char*>(b_.data() + at), 4}; }

 private:
  std::span<const unsigned char> b_;
};

// Finds `tag` in the table directory (whose records the caller checked are in the file).
std::optional<Table> Find(const FontBytes& f, std::string_view tag) {
  const uint32_t count = f.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (f.Tag(record) == tag) return Table{f.U32(record + 8), f.U32(record + 12)};
  }
  return std::nullopt;
}

std::string CheckDirectory(const FontBytes& f) {
  if (f.size() < 12) return "the file is too short to be a font";
  const uint32_t version = f.U32(0);
  if (version != 0x00010000 && version != 0x74727565) return "not a TrueType font (its first bytes are not a font's)";
  const uint32_t count = f.U16(4);
  if (!f.Has(12, 16 * size_t{count})) return "its table directory runs past the end of the file";
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (!f.Has(f.U32(record + 8), f.U32(record + 12))) {
      return "the table '" + std::string(f.Tag(record)) + "' runs past the end of the file";
    }
  }
  return {};
}

// The glyph locations: numGlyphs + 1 offsets into glyf, in order, each inside it.
std::string CheckGlyphs(const FontBytes& f, const Table& head, const Table& loca, const Table& glyf, uint32_t glyphs) {
  const bool longOffsets = f.U16(head.offset + 50) != 0;
  const size_t entry = longOffsets ? 4 : 2;
  if (loca.length < (size_t{glyphs} + 1) * entry) return "the table 'loca' is too short for its glyphs";
  size_t last = 0;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const size_t at = loca.offset + g * entry;
    const size_t start = longOffsets ? f.U32(at) : size_t{f.U16(at)} * 2;
    if (start < last || start > glyf.length) return "glyph " + std::to_string(g) + " lies outside the table 'glyf'";
    last = start;
  }
  return {};
}

// The character maps stb_truetype may pick: each subtable inside cmap, with its arrays.
std::string CheckCharacterMaps(const FontBytes& f, const Table& cmap) {
  if (cmap.length < 4) return "the table 'cmap' is too short";
  const uint32_t count = f.U16(cmap.offset + 2);
  if (cmap.length < 4 + 8 * size_t{count}) return "the table 'cmap' is too short for its maps";
  for (uint32_t i = 0; i < count; ++i) {
    const size_t sub = f.U32(cmap.offset + 4 + 8 * size_t{i} + 4);
    if (sub + 4 > cmap.length) return "a character map lies outside the table 'cmap'";
    const size_t at = cmap.offset + sub;
    const uint32_t format = f.U16(at);
    size_t length = f.U16(at + 2);
    if (format == 12 || format == 13) length = f.U32(at + 4);
    if (format == 12 || format == 13) {
      if (length < 16 || sub + 16 > cmap.length || length < 16 + 12 * size_t{f.U32(at + 12)}) {
        return "a character map's groups lie outside it";
      }
    } else if (format == 4) {
      const size_t segments = f.U16(at + 6) / 2;
      if (length < 16 + 8 * segments) return "a character map's segments lie outside it";
    } else if (format == 6) {
      if (length < 10 + 2 * size_t{f.U16(at + 8)}) return "a character map's entries lie outside it";
    } else if (format == 0) {
      if (length < 262) return "a character map is too short";
    }
    if (sub + length > cmap.length) return "a character map runs past the end of the table 'cmap'";
  }
  return {};
}

}  // namespace

std::string CheckFontBytes(std::span<const unsigned char> bytes) {
  const FontBytes f(bytes);
  if (std::string problem = CheckDirectory(f); !problem.empty()) return problem;
  const auto cmap = Find(f, "cmap"), head = Find(f, "head"), hhea = Find(f, "hhea"), hmtx = Find(f, "hmtx");
  const auto loca = Find(f, "loca"), glyf = Find(f, "glyf"), maxp = Find(f, "maxp");
  for (const auto& [table, tag] : {std::pair{&cmap, "cmap"}, {&head, "head"}, {&hhea, "hhea"}, {&hmtx, "hmtx"}, {&loca, "loca"},
                                   {&glyf, "glyf"}, {&maxp, "maxp"}}) {
    if (!*table) return std::string("it has no table '") + tag + "' (only TrueType outlines are read)";
  }
  if (head->length < 54) return "the table 'head' is too short";
  if (hhea->length < 36) return "the table 'hhea' is too short";
  if (maxp->length < 6) return "the table 'maxp' is too short";
  const uint32_t glyphs = f.U16(maxp->offset + 4);
  const uint32_t metrics = f.U16(hhea->offset + 34);
  if (metrics == 0 || metrics > glyphs) return "the table 'hhea' counts more metrics than there are glyphs";
  if (hmtx->length < 4 * size_t{metrics} + 2 * size_t{glyphs - metrics}) return "the table 'hmtx' is too short for its glyphs";
  if (std::string problem = CheckGlyphs(f, *head, *loca, *glyf, glyphs); !problem.empty()) return problem;
  if (std::string problem = CheckCharacterMaps(f, *cmap); !problem.empty()) return problem;
  if (const auto kern = Find(f, "kern")) {
    if (kern->length < 18 || kern->length < 18 + 6 * size_t{f.U16(kern->offset + 10)}) return "the table 'kern' is too short for its pairs";
  }
  return {};
}

}  // namespace engine
