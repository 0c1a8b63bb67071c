/*
 * Checks the bytes of a font before stb_truetype is given them, and returns an empty string or a
 * phrase naming the first problem, which ReadFontFile puts into its DataError. The steps build on
 * each other: the directory check puts each table inside the file, then come table lengths, glyph
 * offsets, a walk over each outline, and the character maps. Later steps do arithmetic that
 * earlier ones made valid, so their order matters. Numbers are read big-endian through one small
 * reader that holds a view of the caller's bytes.
 */
#include "engine/ui/font_check.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

  // Compares by subtraction because at + count could wrap around. With 100 bytes, at 96 and count
  // 4 pass (4 <= 4), while at 97 fails (4 > 3).
  bool Has(size_t at, size_t count) const { return at <= b_.size() && count <= b_.size() - at; }
  // A read past the end gives 0 instead of failing, so the checks must catch a short table by its
  // length, not by the value read.
  uint32_t U8(size_t at) const { return Has(at, 1) ? b_[at] : 0; }
  uint32_t U16(size_t at) const { return Has(at, 2) ? (uint32_t{b_[at]} << 8) | b_[at + 1] : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? (U16(at) << 16) | U16(at + 2) : 0; }
  size_t size() const { return b_.size(); }
  // Unlike the number readers this does not check its range: the caller must know that the four
  // bytes exist.
  std::string_view Tag(size_t at) const { return {reinterpret_cast<const char*>(b_.data() + at), 4}; }

 private:
  std::span<const unsigned char> b_;
};

// Finds `tag` in the table directory (whose records the caller checked are in the file).
std::optional<Table> Find(const FontBytes& f, std::string_view tag) {
  const uint32_t count = f.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    // The directory has a 12-byte header and 16-byte records with the offset at 8 and the length
    // at 12, so record 2 starts at byte 44. If a tag is repeated, the first record wins.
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
  // Zero means 16-bit offsets stored halved (50 stands for byte 100), anything else 32-bit offsets
  // in bytes.
  const bool longOffsets = f.U16(head.offset + 50) != 0;
  const size_t entry = longOffsets ? 4 : 2;
  // The extra entry marks the end of the last glyph: 3 glyphs with short offsets need 4 * 2 = 8
  // bytes.
  if (loca.length < (size_t{glyphs} + 1) * entry) return "the table 'loca' is too short for its glyphs";
  size_t last = 0;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const size_t at = loca.offset + g * entry;
    const size_t start = longOffsets ? f.U32(at) : size_t{f.U16(at)} * 2;
    // Equal neighbours are allowed and mean an empty glyph. The rising order is what lets
    // GlyphWalk take end - start without wrapping.
    if (start < last || start > glyf.length) return "glyph " + std::to_string(g) + " lies outside the table 'glyf'";
    last = start;
  }
  return {};
}

// One glyph's outline as stb_truetype walks it, inside [start, end) of the file: a simple glyph's
// contour ends, instructions, flags and coordinates; a composite's components, each naming a
// glyph of the font, nested at most kMaxComposite deep (stb follows them by recursion).
constexpr int kMaxComposite = 8;

class GlyphWalk {
 public:
  GlyphWalk(const FontBytes& f, size_t glyf, size_t locaAt, bool longOffsets, uint32_t glyphs)
      : f_(f), glyf_(glyf), loca_(locaAt), long_(longOffsets), glyphs_(glyphs) {}

  // Needs g below the glyph count, since it also reads entry g + 1. `depth` counts the composites
  // above this glyph; a composite that contains itself ends at the depth limit instead of
  // recursing forever.
  std::string Check(uint32_t g, int depth = 0) const {
    const size_t start = Offset(g), end = Offset(g + 1);
    if (start == end) return {};
    const std::string which = "glyph " + std::to_string(g);
    if (end - start < 10) return which + " is too short";
    // The count is signed, and a negative one marks a composite: 0xFFFF reads as -1.
    const auto contours = static_cast<int16_t>(f_.U16(start));
    if (contours > 0)
      return Simple(start, end, static_cast<uint32_t>(contours)) ? std::string()
                                                                 : which + "'s outline runs past its end";
    if (contours == 0) return {};
    if (depth >= kMaxComposite) return which + " nests its parts too deep";
    return Composite(start, end, depth, which);
  }

 private:
  size_t Offset(uint32_t g) const {
    const size_t at = loca_ + g * (long_ ? 4 : 2);
    return glyf_ + (long_ ? f_.U32(at) : size_t{f_.U16(at)} * 2);
  }

  bool Simple(size_t start, size_t end, uint32_t contours) const {
    size_t at = start + 10;
    if (at + 2 * size_t{contours} + 2 > end) return false;
    uint32_t last = 0;
    for (uint32_t c = 0; c < contours; ++c) {
      const uint32_t endPoint = f_.U16(at + 2 * size_t{c});
      if (c > 0 && endPoint <= last) return false;  // stb counts contours by these: they must rise
      last = endPoint;
    }
    at += 2 * size_t{contours};
    // This may jump beyond `end`. There is at least one point, so the loop below runs and refuses
    // that on its first test.
    at += 2 + f_.U16(at);  // the instructions
    const uint32_t points = last + 1;
    std::vector<unsigned char> flags;
    flags.reserve(points);
    while (flags.size() < points) {
      if (at >= end) return false;
      const unsigned char flag = static_cast<unsigned char>(f_.U8(at));
      ++at;
      size_t repeat = 1;
      // Bit 8 says a repeat count follows: a count of 3 makes the flag stand for 4 points. Repeats
      // beyond the last point are dropped.
      if (flag & 8) {
        if (at >= end) return false;
        repeat += f_.U8(at);
        ++at;
      }
      for (size_t r = 0; r < repeat && flags.size() < points; ++r) flags.push_back(flag);
    }
    size_t coordinates = 0;
    for (const unsigned char flag : flags) {
      // A coordinate takes one byte if its short bit is set, none if it repeats the previous
      // value, else two. Flag 0x12 gives one byte for x and two for y.
      coordinates += (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
      coordinates += (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
    }
    return at + coordinates <= end;
  }

  std::string Composite(size_t start, size_t end, int depth, const std::string& which) const {
    size_t at = start + 10;
    for (bool more = true; more;) {
      if (at + 4 > end) return which + "'s parts run past its end";
      const uint32_t flags = f_.U16(at), part = f_.U16(at + 2);
      at += 4;
      if (!(flags & 2)) return which + " places a part by matching points, which is not read";
      // The part's offsets take 4 bytes as words or 2 as bytes; then comes an optional scale: one
      // value, two, or a 2 x 2 matrix. Flags 0x23 mean 4 + 4 bytes in all, with another part
      // following.
      at += (flags & 1) ? 4 : 2;
      at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      if (at > end) return which + "'s parts run past its end";
      // Must come before the recursive Check, which would otherwise read offsets past the end of
      // loca.
      if (part >= glyphs_) return which + " names a part that is not a glyph of the font";
      if (std::string problem = Check(part, depth + 1); !problem.empty()) return problem;
      more = (flags & 32) != 0;
    }
    return {};
  }

  const FontBytes& f_;
  size_t glyf_, loca_;
  bool long_;
  uint32_t glyphs_;
};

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
    // These formats keep a 32-bit length further on, in place of the 16-bit one.
    if (format == 12 || format == 13) length = f.U32(at + 4);
    if (format == 12 || format == 13) {
      if (length < 16 || sub + 16 > cmap.length || length < 16 + 12 * size_t{f.U32(at + 12)}) {
        return "a character map's groups lie outside it";
      }
    } else if (format == 4) {
      const size_t segments = f.U16(at + 6) / 2;
      if (length < 16 + 8 * segments) return "a character map's segments lie outside it";
      // The binary search's steps, which stb_truetype takes as they stand.
      size_t power = 1, log = 0;
      while (power * 2 <= segments) power *= 2, ++log;
      // For 5 segments the largest power of two is 4 and its log 2, so the three fields must be 8,
      // 2 and 2.
      if (segments == 0 || f.U16(at + 8) != 2 * power || f.U16(at + 10) != log ||
          f.U16(at + 12) != 2 * (segments - power)) {
        return "a character map's search steps do not fit its segments";
      }
      // A segment whose glyphs are listed elsewhere: the list, for every character of the
      // segment, inside the map.
      for (size_t segment = 0; segment < segments; ++segment) {
        const size_t endCode = f.U16(at + 14 + 2 * segment), startCode = f.U16(at + 16 + 2 * segments + 2 * segment);
        const size_t rangeAt = 16 + 6 * segments + 2 * segment, range = f.U16(at + rangeAt);
        if (range == 0) continue;
        // The range counts from its own position. With 2 segments, the first has rangeAt 28; a
        // range of 4 and characters 65 to 90 put the list at bytes 32 to 84.
        if (endCode < startCode || rangeAt + range + 2 * (endCode - startCode) + 2 > length) {
          return "a character map's glyph list lies outside it";
        }
      }
    } else if (format == 6) {
      if (length < 10 + 2 * size_t{f.U16(at + 8)}) return "a character map's entries lie outside it";
    } else if (format == 0) {
      if (length < 262) return "a character map is too short";
    }
    // The tests above only compare arrays with the length the map claims; this one ties that
    // length to the table.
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
  for (const auto& [table, tag] : {std::pair{&cmap, "cmap"},
                                   {&head, "head"},
                                   {&hhea, "hhea"},
                                   {&hmtx, "hmtx"},
                                   {&loca, "loca"},
                                   {&glyf, "glyf"},
                                   {&maxp, "maxp"}}) {
    // Past this loop the seven tables can be dereferenced.
    if (!*table) return std::string("it has no table '") + tag + "' (only TrueType outlines are read)";
  }
  // These minimum lengths cover the last field read from each table, such as the two bytes at 34
  // in hhea.
  if (head->length < 54) return "the table 'head' is too short";
  if (hhea->length < 36) return "the table 'hhea' is too short";
  if (maxp->length < 6) return "the table 'maxp' is too short";
  const uint32_t glyphs = f.U16(maxp->offset + 4);
  const uint32_t metrics = f.U16(hhea->offset + 34);
  if (metrics == 0 || metrics > glyphs) return "the table 'hhea' counts more metrics than there are glyphs";
  // Glyphs beyond the full metrics store only a 2-byte bearing: 100 glyphs with 60 metrics need
  // 240 + 80 = 320 bytes.
  if (hmtx->length < 4 * size_t{metrics} + 2 * size_t{glyphs - metrics})
    return "the table 'hmtx' is too short for its glyphs";
  if (std::string problem = CheckGlyphs(f, *head, *loca, *glyf, glyphs); !problem.empty()) return problem;
  const GlyphWalk walk(f, glyf->offset, loca->offset, f.U16(head->offset + 50) != 0, glyphs);
  for (uint32_t g = 0; g < glyphs; ++g) {
    if (std::string problem = walk.Check(g); !problem.empty()) return problem;
  }
  if (std::string problem = CheckCharacterMaps(f, *cmap); !problem.empty()) return problem;
  // Kerning is optional, so a font without this table passes. Two pairs need 18 + 12 = 30 bytes.
  if (const auto kern = Find(f, "kern")) {
    if (kern->length < 18 || kern->length < 18 + 6 * size_t{f.U16(kern->offset + 10)})
      return "the table 'kern' is too short for its pairs";
  }
  return {};
}

}  // namespace engine
