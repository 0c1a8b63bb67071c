// Font files are checked before stb_truetype reads them: a truncated or damaged file is refused
// with what is wrong, never read past its end (which crashed in stbtt_InitFont).
#include "engine/ui/font_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The tests read installed system fonts by absolute path, so these two must exist on the machine.
// The damage cases start from the first entry.
const char* const kFonts[] = {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                              "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"};

// A file that can't be opened gives an empty result rather than an error, because the stream
// iterator is then at its end from the start.
Bytes Read(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files store numbers with the high byte first: bytes 01 02 read as 258. The index is not
// checked, so `at + 1` must lie inside `b`.
uint32_t U16(const Bytes& b, size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; }
uint32_t U32(const Bytes& b, size_t at) { return (U16(b, at) << 16) | U16(b, at + 2); }
// Writes over four existing bytes, high byte first (shifts of 24, 16, 8, 0), so U32 reads the same
// value back.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The table directory's record of `tag`.
size_t Record(const Bytes& b, const std::string& tag) {
  // The table count is at byte 4 and the 16-byte records start at byte 12, so record 2 is at 44.
  // Within a record the tag comes first, the table's file offset is at +8 and its length at +12.
  for (uint32_t i = 0; i < U16(b, 4); ++i) {
    const size_t r = 12 + 16 * size_t{i};
    if (std::string(b.begin() + static_cast<long>(r), b.begin() + static_cast<long>(r) + 4) == tag) return r;
  }
  // ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with offset
  // 0.
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

TEST(FontCheck, TheGamesFontsPass) {
  for (const char* file : kFonts) {
    const Bytes font = Read(file);
    ASSERT_FALSE(font.empty()) << file;
    EXPECT_EQ(engine::CheckFontBytes(font), "") << file;
  }
}

struct Damage {
  const char* name;
  // Edits the bytes in place, and may also change their number.
  std::function<void(Bytes&)> apply;
  const char* problem;
};

TEST(FontCheck, DamagedFontsAreRefusedSayingWhy) {
  const Damage kDamage[] = {
      {"Empty", [](Bytes& b) { b.clear(); }, "too short to be a font"},
      {"TheFirst5000Bytes", [](Bytes& b) { b.resize(5000); }, "runs past the end of the file"},
      {"CutInTheDirectory", [](Bytes& b) { b.resize(40); }, "table directory runs past the end"},
      {"NotAFont", [](Bytes& b) { b.assign(4096, 'x'); }, "not a TrueType font"},
      {"TableOffsetPastTheEnd", [](Bytes& b) { Put32(b, Record(b, "hmtx") + 8, 0xFFFFFF00u); },
       "'hmtx' runs past the end"},
      {"TableLengthPastTheEnd", [](Bytes& b) { Put32(b, Record(b, "cmap") + 12, static_cast<uint32_t>(b.size())); },
       "'cmap' runs past the end"},
      {"NoGlyphLocations", [](Bytes& b) { b[Record(b, "loca")] = 'X'; }, "no table 'loca'"},
      {"AGlyphOutsideItsTable",
       [](Bytes& b) {
         const size_t loca = U32(b, Record(b, "loca") + 8);
         // The 16-bit field at +50 of `head` gives the form of the `loca` entries: 0 means two
         // bytes each, otherwise four.
         const bool longOffsets = U16(b, U32(b, Record(b, "head") + 8) + 50) != 0;
         if (longOffsets) {
           // Entry 1 of `loca` is both the end of glyph 0 and the start of glyph 1. It begins at
           // byte 4 in the long form and at byte 2 in the short one.
           Put32(b, loca + 4, 0x7FFFFFFF);
         } else {
           b[loca + 2] = 0xFF;
           b[loca + 3] = 0xFF;
         }
       },
       "glyph 1 lies outside the table 'glyf'"},
      {"MoreMetricsThanGlyphs",
       [](Bytes& b) {
         const size_t hhea = U32(b, Record(b, "hhea") + 8);
         // The last field of `hhea`, at +34, counts the full horizontal metrics; this makes it
         // 65535.
         b[hhea + 34] = 0xFF;
         b[hhea + 35] = 0xFF;
       },
       "counts more metrics than there are glyphs"},
      {"AGlyphsOutlinePastItsEnd",
       [](Bytes& b) {
         // The first glyph with contours: its instructions made longer than the glyph.
         const size_t loca = U32(b, Record(b, "loca") + 8), glyf = U32(b, Record(b, "glyf") + 8);
         const bool longOffsets = U16(b, U32(b, Record(b, "head") + 8) + 50) != 0;
         for (size_t g = 0;; ++g) {
           // Short entries hold half the real offset, hence the doubling. A glyph ends where the
           // next entry says the following one starts.
           const size_t start = glyf + (longOffsets ? U32(b, loca + 4 * g) : 2 * size_t{U16(b, loca + 2 * g)});
           const size_t end = glyf + (longOffsets ? U32(b, loca + 4 * g + 4) : 2 * size_t{U16(b, loca + 2 * g + 2)});
           // The count is signed: a composite glyph has a negative one, which would look like a
           // large positive number without the cast.
           const auto contours = static_cast<int16_t>(U16(b, start));
           if (end == start || contours <= 0) continue;
           // A simple glyph has a 10-byte header, then two bytes per contour, then the instruction
           // length. With 3 contours that length is at start + 16.
           const size_t instructions = start + 10 + 2 * static_cast<size_t>(contours);
           b[instructions] = 0xFF;
           b[instructions + 1] = 0xFF;
           return;
         }
       },
       "outline runs past its end"},
      {"ACharacterMapOutsideItsTable", [](Bytes& b) { Put32(b, U32(b, Record(b, "cmap") + 8) + 4 + 4, 0x00FFFFFF); },
       "character map lies outside the table 'cmap'"},
  };
  for (const Damage& d : kDamage) {
    // Each case gets a fresh copy, so one damage does not carry over into the next.
    Bytes font = Read(kFonts[0]);
    d.apply(font);
    EXPECT_THAT(engine::CheckFontBytes(font), testing::HasSubstr(d.problem)) << d.name;
  }
}

}  // namespace
