// Pictures drawn in software for the level tool: an RGBA image with anti-aliased shapes, area
// resampling, PNG reading and writing, and text in the game's font (Comfortaa Bold).
//
// Coordinates are pixels with the origin at the top left, y down; a pixel's centre is at +0.5.
// Colours are straight (not premultiplied) 8-bit RGBA; drawing blends source-over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinflick::picture {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// 0xRRGGBB with an opacity of 0..1.
constexpr Rgba Hex(uint32_t rgb, float alpha = 1.0f) {
  // An opacity is never below 0, so adding a half rounds it.
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
          static_cast<uint8_t>(alpha * 255.0f + 0.5f)};  // NOLINT(bugprone-incorrect-roundings)
}

// The game's palette, as the screens use it.
namespace palette {
inline constexpr Rgba kInk = Hex(0x1E2A3A);
inline constexpr Rgba kPaper = Hex(0xFFFFFF);
inline constexpr Rgba kPrimary = Hex(0xFF7A1A);
inline constexpr Rgba kSecondary = Hex(0x3D8BFF);
inline constexpr Rgba kVideo = Hex(0x8E5BFF);
inline constexpr Rgba kGold = Hex(0xFFC928);
inline constexpr Rgba kGoldOutline = Hex(0xE09A00);
inline constexpr Rgba kSuccess = Hex(0x3CCB6A);
inline constexpr Rgba kDanger = Hex(0xFF4D5E);
inline constexpr Rgba kLocked = Hex(0xB8C0CC);
}  // namespace palette

class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgba fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // Rows top to bottom, 4 bytes a pixel.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Outside the image: transparent black.
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);
  // Source-over with `c`'s alpha times `coverage` (0..1); outside the image: nothing.
  void Blend(int x, int y, Rgba c, float coverage = 1.0f);

  // The pixels whose centres lie in [x0, x1) x [y0, y1), blended.
  void FillRect(float x0, float y0, float x1, float y1, Rgba c);
  // Anti-aliased shapes: the coverage of each pixel by the shape, blended.
  void FillRoundedRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
  void FillCircle(float cx, float cy, float radius, Rgba c);
  void StrokeCircle(float cx, float cy, float radius, float width, Rgba c);
  void DrawLine(float x0, float y0, float x1, float y1, float width, Rgba c);

  // `src` over this image with its top left at (x, y), blended by its alpha.
  void Draw(const Image& src, int x, int y);
  // ... with its corners rounded off by `radius`.
  void DrawRounded(const Image& src, int x, int y, float radius);
  // This image resampled to the size given: each target pixel averages the source area it covers.
  Image Resized(int width, int height) const;

 private:
  // Blends `c` over every pixel of the box by coverage(x + 0.5, y + 0.5).
  template <typename Coverage>
  void FillCovered(float x0, float y0, float x1, float y1, Rgba c, Coverage coverage);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Reads a PNG (any channel count becomes RGBA). Nothing, with a message, when it cannot.
std::optional<Image> ReadPng(const std::filesystem::path& file, std::string* error);
bool WritePng(const Image& image, const std::filesystem::path& file, std::string* error);

enum class Align { Left, Center, Right };

struct TextStyle {
  float size = 28.0f;  // pixels per em
  Rgba colour = palette::kInk;
  Align align = Align::Left;
  float outline = 0.0f;  // pixels of outline around every glyph (0: none)
  Rgba outlineColour = palette::kInk;
};

// The game's text font, read once from the content folder's fonts/ or the system's fonts.
class Font {
 public:
  // Empty (ok() false, text draws nothing) when no font file can be read; `error` says why.
  static Font Load(const std::filesystem::path& contentDir, std::string* error = nullptr);
  Font();
  ~Font();
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;

  bool ok() const;
  // The advance of `text` at `size` pixels per em.
  float Width(std::string_view text, float size) const;
  // The height of a capital letter above the baseline at `size` pixels per em.
  float CapHeight(float size) const;
  // Draws `text` with its baseline at `baseline` and its left edge, centre or right edge at `x`.
  void Draw(Image& image, std::string_view text, float x, float baseline, const TextStyle& style) const;

  struct Face;

 private:
  std::unique_ptr<Face> face_;
};

}  // namespace pinflick::picture
