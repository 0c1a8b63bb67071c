// Checks a TrueType font file before the rasteriser reads it. stb_truetype trusts the offsets a
// file gives (its tables, glyph locations, character maps) and reads wherever they point, so a
// truncated or damaged file would make it read past the end of the bytes. The check follows the
// same offsets the rasteriser uses and refuses the file when one leads outside it.
#pragma once

#include <span>
#include <string>

namespace engine {

// Empty when the font can be handed to stb_truetype, else what is wrong with it ("the table
// 'glyf' runs past the end of the file"). Only TrueType outlines (glyf and loca) are taken.
std::string CheckFontBytes(std::span<const unsigned char> bytes);

}  // namespace engine
