/*
 * Turns the laid-out widgets into one list of vertices, indices, mesh draws and commands, in
 * screen pixels. UiPainter::Build walks the placements in order; Paint picks a painter by widget
 * type, which composes quads in the widget's own units, and Push culls them, moves them to the
 * screen and appends them. Neighbours of the same kind share a command, so the order of the
 * commands keeps the order of the layout. The UiSystem methods create the painter on first use and
 * add the overlay's placements after the others. The list belongs to the painter and is refilled
 * by the next Build.
 */
#include "engine/ui/draw_list.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/icons.h"
#include "engine/ui/sprite_sheet.h"
#include "engine/ui/widget.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The overlay (UiSystem::SetOverlay), in canvas units: the small type a size down, for a box that
// covers little of the game.
constexpr float kOverlayType = 22.0f;
constexpr float kOverlayWidth = 530.0f;
constexpr float kOverlayPadding = 12.0f;
constexpr float kOverlayMargin = 8.0f;
constexpr float kOverlayColumn = 100.0f;  // a column of figures

constexpr float kIconShare = 0.55f;  // an icon without a size: this share of the sprite's smaller side
// A label's shadow: the outline's ink, lighter, its edge blurred over half its offset, so that it
// falls below the text rather than round it.
constexpr float kTextShadowAlpha = 0.6f;
constexpr float kTextShadowSoftness = 0.5f;

glm::vec4 Vec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

glm::vec2 ToScreen(const glm::mat3& m, glm::vec2 p) {
  const glm::vec3 s = m * glm::vec3(p, 1.0f);
  return {s.x, s.y};
}

// Screen pixels per unit of the widget's own space.
float PixelsPerUnit(const glm::mat3& m) { return glm::length(glm::vec2(m[0])); }

std::string ObjectPath(const Component& c) {
  std::string path = c.gameObject().name();
  for (const Transform* t = c.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

// The corners of the box a shape fills: a circle is the largest one centred in its rectangle.
void FitShape(SpriteShape shape, float radius, glm::vec2& lo, glm::vec2& hi, float& cornerRadius) {
  const glm::vec2 half = (hi - lo) * 0.5f;
  // In a box of 100 by 60 this is 30: a rounded radius of 50 is cut to 30, and a circle takes x
  // from 20 to 80. An inverted box gives 0 rather than a negative radius.
  const float smaller = std::max(0.0f, std::min(half.x, half.y));
  switch (shape) {
    case SpriteShape::Rect:
      cornerRadius = 0.0f;
      break;
    case SpriteShape::Rounded:
      cornerRadius = std::clamp(radius, 0.0f, smaller);
      break;
    case SpriteShape::Pill:
      cornerRadius = smaller;
      break;
    case SpriteShape::Circle: {
      const glm::vec2 c = (lo + hi) * 0.5f;
      lo = c - glm::vec2(smaller);
      hi = c + glm::vec2(smaller);
      cornerRadius = smaller;
      break;
    }
    case SpriteShape::None:
      cornerRadius = 0.0f;
      break;
  }
}

// The rotation of Transform::SetLocalEulerAngles: about z, then x, then y.
glm::quat EulerDegrees(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // The rightmost factor acts first, so changing the order of the product changes the pose.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

}  // namespace

// One rectangle before Push transforms it; y grows upwards, so lo is the bottom left corner. The
// kind in params.x decides how shape and color2 are read: half size, radius, border and border
// colour for a Shape, field range, growth and outline colour for a Glyph.
struct UiPainter::Quad {
  glm::vec2 lo{0.0f}, hi{0.0f};       // own units
  glm::vec2 uvLo{0.0f}, uvHi{0.0f};   // at lo and at hi
  glm::vec4 bottom{1.0f}, top{1.0f};  // colours along the height
  glm::vec4 color2{0.0f};
  glm::vec4 shape{0.0f};
  glm::vec4 params{0.0f};
};

UiPainter::UiPainter(int atlasSize)
    : fonts_(std::make_unique<FontAtlas>(atlasSize)), sprites_(std::make_unique<SpriteSheet>()) {}
UiPainter::~UiPainter() = default;

const UiDrawList& UiPainter::Build(const std::vector<Placement>& layout, float canvasScale, glm::vec2 screenSize) {
  // The scale picks the raster size of glyphs, so a canvas without a usable scale falls back to
  // one pixel per unit.
  canvasScale_ = canvasScale > 0.0f ? canvasScale : 1.0f;
  screen_ = screenSize;
  const uint64_t generation = fonts_->generation();
  BuildOnce(layout);
  // The atlas started afresh half way: the quads made before point at glyphs it no longer has.
  if (fonts_->generation() != generation) BuildOnce(layout);
  return list_;
}

void UiPainter::BuildOnce(const std::vector<Placement>& layout) {
  list_.Clear();
  for (const Placement& p : layout) {
    // A widget scaled to almost nothing is dropped here because the painters divide by its pixels
    // per unit.
    if (p.widget && p.tint.a > 0.0f && PixelsPerUnit(p.toScreen) > 1e-6f) Paint(p);
  }
}

void UiPainter::Paint(const Placement& p) {
  Widget* w = p.widget;
  // The commonest first: a screen is mostly sprites.
  if (auto* sprite = dynamic_cast<Sprite*>(w)) {
    PaintSprite(p, *sprite);
  } else if (auto* label = dynamic_cast<Label*>(w)) {
    PaintLabel(p, *label);
  } else if (auto* slider = dynamic_cast<Slider*>(w)) {
    PaintSlider(p, *slider);
  } else if (auto* mesh = dynamic_cast<UiMesh*>(w)) {
    PaintMesh(p, *mesh);
  }
}

bool UiPainter::Visible(const Placement& p, glm::vec2 lo, glm::vec2 hi) const {
  // The box round all four transformed corners is tested, since a rotated widget may have its
  // extremes at any of them. The test is therefore generous: a turned quad may pass although it
  // lies just outside the view. Touching does not count: on a screen 800 wide, a box from 800 to
  // 820 is out and one from 790 to 820 is in.
  glm::vec2 a(1e30f), b(-1e30f);
  for (const glm::vec2 corner : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
    const glm::vec2 s = ToScreen(p.toScreen, corner);
    a = glm::min(a, s);
    b = glm::max(b, s);
  }
  glm::vec4 view = p.clip;
  // Without a known screen size the clip rectangle alone decides.
  if (screen_.x > 0.0f && screen_.y > 0.0f)
    view = {std::max(view.x, 0.0f), std::max(view.y, 0.0f), std::min(view.z, screen_.x), std::min(view.w, screen_.y)};
  return b.x > view.x && a.x < view.z && b.y > view.y && a.y < view.w;
}

void UiPainter::Push(const Placement& p, const Quad& q) {
  if (!Visible(p, q.lo, q.hi)) return;
  // A new command starts only when the last one drew meshes. Different clips do not break a batch,
  // because each vertex carries its own clip rectangle.
  if (list_.commands.empty() || list_.commands.back().kind != UiCommand::Kind::Quads) {
    UiCommand c;
    c.kind = UiCommand::Kind::Quads;
    c.firstIndex = static_cast<uint32_t>(list_.indices.size());
    list_.commands.push_back(c);
  }
  const auto base = static_cast<uint32_t>(list_.vertices.size());
  const glm::vec2 at[4] = {q.lo, {q.hi.x, q.lo.y}, q.hi, {q.lo.x, q.hi.y}};
  const glm::vec2 uv[4] = {q.uvLo, {q.uvHi.x, q.uvLo.y}, q.uvHi, {q.uvLo.x, q.uvHi.y}};
  for (int i = 0; i < 4; ++i) {
    list_.vertices.push_back(
        {ToScreen(p.toScreen, at[i]), uv[i], i < 2 ? q.bottom : q.top, q.color2, q.shape, q.params, p.clip});
  }
  // Two triangles share the diagonal from lo to hi: with 8 vertices already in the list the
  // indices are 8, 9, 10 and 8, 10, 11.
  for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + i);
  list_.commands.back().indexCount += 6;
}

void UiPainter::PaintShape(const Placement& p, glm::vec2 lo, glm::vec2 hi, float radius, const glm::vec4& top,
                           const glm::vec4& bottom, float border, const glm::vec4& borderColor, float softness) {
  const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // Besides skipping empty shapes, this keeps the division by half.y below from meeting zero.
  if (half.x <= 0.0f || half.y <= 0.0f) return;
  // The quad is made larger than the shape to leave room for its smoothed or blurred edge. The
  // edge allowance is in pixels and is turned into own units; softness is in own units already.
  const float margin = kUiEdgeMargin / PixelsPerUnit(p.toScreen) + softness;
  Quad q;
  q.lo = lo - margin;
  q.hi = hi + margin;
  q.uvLo = q.lo - centre;
  q.uvHi = q.hi - centre;
  // The gradient runs over the shape; the margin carries it on.
  const float reach = margin / (2.0f * half.y);
  // With a half height of 20 and a margin of 4, reach is 0.1: the colours are carried a tenth
  // beyond each end, so that the shape's own edges get exactly bottom and top. The clamp is needed
  // because this can leave the range 0 to 1.
  q.bottom = glm::clamp(glm::mix(bottom, top, -reach), 0.0f, 1.0f);
  q.top = glm::clamp(glm::mix(bottom, top, 1.0f + reach), 0.0f, 1.0f);
  q.color2 = borderColor;
  q.shape = {half.x, half.y, radius, border};
  q.params = {static_cast<float>(UiQuadKind::Shape), softness, 0.0f, 0.0f};
  Push(p, q);
}

void UiPainter::PaintSprite(const Placement& p, const Sprite& sprite) {
  // A named sprite takes its whole look from the sheet, while place and tint still come from this
  // widget. A name the sheet does not know draws nothing.
  const Sprite* look = sprite.spriteName.empty() ? &sprite : sprites_->Find(sprite.spriteName);
  if (!look) return;
  const glm::vec4 tint = Vec(p.tint);
  // A generous bound on how far shadow and icon may stick out of the rectangle, so that a sprite
  // is not dropped while its shadow still shows.
  const float reach = look->shadow + glm::length(look->shadowOffset) + look->iconSize + look->iconOutline +
                      std::abs(look->iconOffset.x) + std::abs(look->iconOffset.y);
  if (!Visible(p, p.min - reach, p.max + reach)) return;

  glm::vec2 bodyLo = p.min, bodyHi = p.max;
  if (look->shape != SpriteShape::None) {
    // The edge is a lip under the face: two boxes of equal size, one shifted. With a height of 100
    // and an edge of 10, the lower one spans 0 to 90 and the face 10 to 100. Being equal in size
    // they get the same radius, which is why one variable serves both FitShape calls.
    const float edge = std::clamp(look->edge, 0.0f, (p.max.y - p.min.y) * 0.5f);
    glm::vec2 underLo = p.min, underHi = {p.max.x, p.max.y - edge};
    bodyLo.y += edge;
    float radius = 0.0f;
    FitShape(look->shape, look->radius, underLo, underHi, radius);
    FitShape(look->shape, look->radius, bodyLo, bodyHi, radius);
    if (look->shadow > 0.0f && look->shadowColor.a > 0.0f) {
      const glm::vec4 c = Vec(look->shadowColor) * tint;
      // The shadow spans from the bottom of the lip to the top of the face, so it is cast by both
      // together.
      PaintShape(p, glm::vec2(bodyLo.x, underLo.y) + look->shadowOffset, bodyHi + look->shadowOffset, radius, c, c,
                 0.0f, c, look->shadow);
    }
    if (edge > 0.0f && look->edgeColor.a > 0.0f) {
      const glm::vec4 c = Vec(look->edgeColor) * tint;
      PaintShape(p, underLo, underHi, radius, c, c, 0.0f, c, 0.0f);
    }
    const glm::vec4 top = Vec(look->fill) * tint;
    // A bottom colour with zero alpha means a flat fill, not a fade to nothing.
    const glm::vec4 bottom = (look->fillBottom.a > 0.0f ? Vec(look->fillBottom) : Vec(look->fill)) * tint;
    const float border = look->borderColor.a > 0.0f ? std::max(look->border, 0.0f) : 0.0f;
    if (top.a > 0.0f || bottom.a > 0.0f || border > 0.0f)
      PaintShape(p, bodyLo, bodyHi, radius, top, bottom, border, Vec(look->borderColor) * tint, 0.0f);
  }
  if (!look->icon.empty()) {
    const glm::vec2 size = p.max - p.min;
    // In a sprite of 80 by 60 the default is 0.55 * 60 = 33 units. The icon is centred on the
    // face, so it sits above the middle of the rectangle when there is a lip.
    const float iconSize = look->iconSize > 0.0f ? look->iconSize : kIconShare * std::min(size.x, size.y);
    PaintIcon(p, sprite, *look, (bodyLo + bodyHi) * 0.5f + look->iconOffset, iconSize, Vec(look->iconColor) * tint);
  }
}

void UiPainter::PaintIcon(const Placement& p, const Sprite& owner, const Sprite& look, glm::vec2 centre, float size,
                          const glm::vec4& colour) {
  const auto codepoint = IconCodepoint(look.icon);
  if (!codepoint) {
    // Painting repeats for as long as the sprite is shown; the set limits the message to one per
    // icon name.
    if (reportedIcons_.insert(look.icon).second)
      log::Error("Sprite '{}': no icon named '{}'; it draws no icon", ObjectPath(owner), look.icon);
    return;
  }
  if (size <= 0.0f || colour.a <= 0.0f) return;
  const int px = FontAtlas::PixelSize(size, canvasScale_);
  const AtlasGlyph g = fonts_->Glyph(FontFace::Icons, *codepoint, px);
  if (g.blank) return;
  // Centred on the glyph's own outline, not on its advance box: icons differ in width.
  const glm::vec4 box = fonts_->Bounds(FontFace::Icons, *codepoint);
  // Bounds are in ems: an outline from 0.1 to 0.9 has its middle at 0.5, so at size 40 the pen
  // stands 20 units left of the centre.
  const glm::vec2 pen = centre - glm::vec2(box.x + box.z, box.y + box.w) * 0.5f * size;
  const float unit = size / static_cast<float>(g.pixelSize);
  Quad q;
  q.lo = pen + g.origin * unit;
  q.hi = q.lo + g.size * unit;
  // Texture v runs against own y here, so the bottom corner takes the larger v; swapping them
  // would turn the glyph upside down.
  q.uvLo = {g.uvMin.x, g.uvMax.y};
  q.uvHi = {g.uvMax.x, g.uvMin.y};
  q.bottom = q.top = colour;
  // The outline, as a label's: the glyph's field grown by it, in the outline's colour.
  const float grow = std::clamp(look.iconOutline / unit, 0.0f, std::max(g.spread - 1.0f, 0.0f));
  const Color& oc = look.iconOutlineColor;
  // Without an outline the second colour is the fill's with zero alpha, so a mix of the two
  // changes alpha and not hue.
  q.color2 = grow > 0.0f ? glm::vec4(oc.r, oc.g, oc.b, oc.a * colour.a) : glm::vec4(colour.r, colour.g, colour.b, 0.0f);
  q.shape = {2.0f * g.spread, grow, 0.0f, 0.0f};
  q.params = {static_cast<float>(UiQuadKind::Glyph), 0.0f, 0.0f, 0.0f};
  Push(p, q);
}

// How a label's glyphs are drawn this frame.
struct UiPainter::TextStyle {
  int px = 0;            // raster size
  float em = 0.0f;       // drawn em, own units (the font size, shrunk to fit)
  float unit = 0.0f;     // own units per raster pixel
  float outline = 0.0f;  // raster pixels
  float shadow = 0.0f;   // offset down, own units; 0: none
  glm::vec4 colour{1.0f};
  Color outlineColor;
  bool shadowPass = false;
};

void UiPainter::PaintLabel(const Placement& p, const Label& label) {
  if (label.text.empty() || label.fontSize <= 0.0f) return;
  if (!Visible(p, p.min - label.fontSize, p.max + label.fontSize)) return;
  const std::string_view text = label.text;
  const float rectWidth = p.max.x - p.min.x;
  const float width = fonts_->MeasureText(text) * label.fontSize;
  // Text 300 units wide in a rectangle of 200 gets 2/3, so a font size of 30 is drawn at 20. Text
  // that fits is not enlarged.
  const float fit = width > rectWidth && width > 0.0f ? std::max(rectWidth, 0.0f) / width : 1.0f;
  TextStyle style;
  style.em = label.fontSize * fit;
  if (style.em <= 0.0f) return;
  // The raster size follows the unshrunk font size and style.unit takes up the shrinking, so text
  // squeezed by different amounts asks the atlas for the same glyphs.
  style.px = FontAtlas::PixelSize(label.fontSize, canvasScale_);
  style.unit = style.em / static_cast<float>(style.px);
  style.outline = std::max(label.outline, 0.0f) / style.unit;
  style.shadow = std::max(label.shadow, 0.0f);
  style.colour = Vec(p.tint);
  style.outlineColor = label.outlineColor;

  // Centred on the capitals of the block: from the first line's cap height to the last baseline.
  const FontMetrics& m = fonts_->Metrics(FontFace::Text);
  const float lineHeight = m.lineHeight() * style.em;
  const auto breaks = static_cast<float>(std::count(text.begin(), text.end(), '\n'));
  const float block = m.capHeight * style.em + breaks * lineHeight;
  // With an em of 20, a cap height of 0.7 and a line height of 1.2, two lines make a block of 14 +
  // 24 = 38. The first baseline is 5 above the centre and the second 19 below it, as far as the
  // first capitals reach above.
  const float firstBaseline = (p.min.y + p.max.y) * 0.5f + block * 0.5f - m.capHeight * style.em;

  // Shadows of every glyph first, so that no shadow falls over a neighbour's fill.
  for (const bool shadowPass : {true, false}) {
    if (shadowPass && style.shadow <= 0.0f) continue;
    style.shadowPass = shadowPass;
    float baseline = firstBaseline;
    // The test includes the end of the text so that a final line break still yields its empty
    // line; the step past the end then stops the loop.
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view line = text.substr(start, end - start);
      const float lineWidth = fonts_->MeasureText(line) * style.em;
      float x = p.min.x;
      if (label.align == TextAlign::Center) x = (p.min.x + p.max.x - lineWidth) * 0.5f;
      if (label.align == TextAlign::Right) x = p.max.x - lineWidth;
      PaintLine(p, line, {x, baseline}, style);
      baseline -= lineHeight;
      start = end + 1;
    }
  }
}

void UiPainter::PaintLine(const Placement& p, std::string_view line, glm::vec2 pen, const TextStyle& style) {
  FontAtlas& fonts = *fonts_;
  const Color& oc = style.outlineColor;
  // Zero marks the start of a line, where there is no pair to kern.
  char32_t previous = 0;
  for (size_t at = 0; at < line.size();) {
    const char32_t cp = NextCodepoint(line, at);
    if (previous) pen.x += fonts.Kerning(FontFace::Text, previous, cp) * style.em;
    previous = cp;
    const AtlasGlyph g = fonts.Glyph(FontFace::Text, cp, style.px);
    if (!g.blank) {
      // The growth stays one raster pixel inside the glyph's spread: with a spread of 8, an
      // outline of 10 is drawn as 7.
      const float grow = std::min(style.outline, g.spread - 1.0f);
      Quad q;
      q.lo = pen + g.origin * style.unit;
      q.hi = q.lo + g.size * style.unit;
      q.uvLo = {g.uvMin.x, g.uvMax.y};
      q.uvHi = {g.uvMax.x, g.uvMin.y};
      if (style.shadowPass) {
        // The outlined glyph, moved down and blurred.
        const glm::vec4 c(oc.r, oc.g, oc.b, oc.a * kTextShadowAlpha * style.colour.a);
        q.lo.y -= style.shadow;
        q.hi.y -= style.shadow;
        q.bottom = q.top = c;
        q.color2 = glm::vec4(c.r, c.g, c.b, 0.0f);
        // A shadow of 4 units at 0.5 units per pixel gives a softness of 4 pixels. The upper bound
        // is what the spread leaves after the outline; holding it at 1 or more keeps the bounds of
        // the clamp in order.
        const float soft =
            std::clamp(kTextShadowSoftness * style.shadow / style.unit, 1.0f, std::max(1.0f, g.spread - grow - 1.0f));
        q.shape = {2.0f * g.spread, 0.0f, grow, 0.0f};
        q.params = {static_cast<float>(UiQuadKind::Glyph), soft, 0.0f, 0.0f};
      } else {
        q.bottom = q.top = style.colour;
        q.color2 = glm::vec4(oc.r, oc.g, oc.b, style.outline > 0.0f ? oc.a * style.colour.a : 0.0f);
        q.shape = {2.0f * g.spread, grow, 0.0f, 0.0f};
        q.params = {static_cast<float>(UiQuadKind::Glyph), 0.0f, 0.0f, 0.0f};
      }
      Push(p, q);
    }
    // Blank glyphs such as spaces push no quad but still move the pen.
    pen.x += fonts.Advance(FontFace::Text, cp) * style.em;
  }
}

void UiPainter::PaintSlider(const Placement& p, const Slider& slider) {
  if (!Visible(p, p.min, p.max)) return;
  const glm::vec4 tint = Vec(p.tint);
  const glm::vec2 lo = p.min, hi = p.max;
  const float height = hi.y - lo.y, width = hi.x - lo.x;
  const float radius = std::max(0.0f, std::min(height, width) * 0.5f);
  const glm::vec4 track = Vec(slider.trackColor) * tint;
  if (track.a > 0.0f) PaintShape(p, lo, hi, radius, track, track, 0.0f, track, 0.0f);
  const float value = std::clamp(slider.value, 0.0f, 1.0f);
  const glm::vec4 fill = Vec(slider.fillColor) * tint;
  if (value <= 0.0f || fill.a <= 0.0f) return;
  const float end = lo.x + width * value;
  // On a track of 200 by 20, a value of 0.25 gives a fill 50 long, enough for a pill of its own;
  // 0.05 gives 10 and takes the cut pill below.
  if (end - lo.x >= height) {
    PaintShape(p, lo, {end, hi.y}, radius, fill, fill, 0.0f, fill, 0.0f);
    return;
  }
  // Shorter than it is high: the track's own pill, cut off where the value ends, so that every
  // step of a small value still shows.
  Quad q;
  const glm::vec2 centre = (lo + hi) * 0.5f;
  const float margin = kUiEdgeMargin / PixelsPerUnit(p.toScreen);
  q.lo = lo - margin;
  // No margin on the right: the quad ends exactly at the value, which makes the straight cut.
  q.hi = {end, hi.y + margin};
  // Positions and half size are those of the whole track, not of the short quad, so the rounded
  // end matches the track's.
  q.uvLo = q.lo - centre;
  q.uvHi = q.hi - centre;
  q.bottom = q.top = fill;
  q.shape = {width * 0.5f, height * 0.5f, radius, 0.0f};
  q.params = {static_cast<float>(UiQuadKind::Shape), 0.0f, 0.0f, 0.0f};
  Push(p, q);
}

void UiPainter::PaintMesh(const Placement& p, const UiMesh& mesh) {
  if (mesh.mesh.empty() || !Visible(p, p.min, p.max)) return;
  const glm::vec2 size = p.max - p.min;
  const float ppu = PixelsPerUnit(p.toScreen);
  // The radius is in pixels: a fill of 0.8 in a box of 100 by 60 at 2 pixels per unit gives 0.8 *
  // 60 * 0.5 * 2 = 48.
  const float radius = std::max(mesh.fill, 0.0f) * std::min(size.x, size.y) * 0.5f * ppu;
  if (radius <= 0.0f) return;
  const glm::vec2 centre = ToScreen(p.toScreen, (p.min + p.max) * 0.5f);
  const float turn = std::atan2(p.toScreen[0].y, p.toScreen[0].x);
  const glm::quat spin = glm::angleAxis(glm::radians(mesh.spinAngle), glm::vec3(0, 1, 0));
  UiMeshDraw d;
  d.mesh = mesh.mesh.path;
  // Read from the right: the mesh takes its set rotation, spins about the upright axis, is scaled
  // to pixels, turns with its widget and moves to the widget's centre. Spinning before the set
  // rotation would tilt the spin axis.
  d.model = glm::translate(glm::mat4(1.0f), glm::vec3(centre, 0.0f)) *
            glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1.0f), glm::vec3(radius)) *
            glm::mat4_cast(spin * EulerDegrees(mesh.rotation));
  d.tint = Vec(p.tint);
  d.clip = p.clip;
  // A quad painted in between starts a new mesh command, so what lies over or under a mesh keeps
  // its place.
  if (list_.commands.empty() || list_.commands.back().kind != UiCommand::Kind::Meshes) {
    UiCommand c;
    c.kind = UiCommand::Kind::Meshes;
    c.firstMesh = static_cast<uint32_t>(list_.meshes.size());
    list_.commands.push_back(c);
  }
  list_.meshes.push_back(std::move(d));
  ++list_.commands.back().meshCount;
}

FontAtlas& UiSystem::fonts() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  return painter_->fonts();
}

SpriteSheet& UiSystem::sprites() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  return painter_->sprites();
}

const UiDrawList& UiSystem::BuildDrawList() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  const auto& layout = Layout();
  if (!overlay_ || !overlay_->activeSelf()) return painter_->Build(layout, canvasScale(), screenSize());
  // The overlay goes into a copy, so the layout itself stays free of it.
  withOverlay_ = layout;
  AddOverlay(withOverlay_);
  return painter_->Build(withOverlay_, canvasScale(), screenSize());
}

void UiSystem::SetOverlay(std::vector<std::string> columns) {
  if (!overlay_) {
    if (columns.empty()) return;
    overlay_ = std::make_unique<GameObject>("Overlay");
    auto* back = overlay_->AddComponent<Sprite>();
    back->radius = 12.0f;
    back->fill = {0.118f, 0.165f, 0.227f, 0.85f};  // ink
  }
  // An empty list hides the overlay but keeps its object and labels for the next call.
  overlay_->SetActive(!columns.empty());
  auto labels = overlay_->GetComponents<Label>();
  while (labels.size() < columns.size()) {
    auto* label = overlay_->AddComponent<Label>();
    label->fontSize = kOverlayType;
    label->align = labels.empty() ? TextAlign::Left : TextAlign::Right;
    labels.push_back(label);
  }
  // Labels are not removed when fewer columns come; the surplus ones are blanked, yet AddOverlay
  // still gives them their width.
  for (size_t i = 0; i < labels.size(); ++i)
    labels[i]->text = i < columns.size() ? std::move(columns[i]) : std::string();
}

void UiSystem::AddOverlay(std::vector<Placement>& placements) {
  const auto labels = overlay_->GetComponents<Label>();
  // There is at least one label here, since the overlay is active only after SetOverlay got a
  // column. The first column alone sets the height, so the others should not have more lines.
  const std::string& first = labels.front()->text;
  const float lines = 1.0f + static_cast<float>(std::count(first.begin(), first.end(), '\n'));
  const float lineHeight = fonts().Metrics(FontFace::Text).lineHeight() * kOverlayType;
  const glm::vec2 box(kOverlayWidth, lines * lineHeight + 2.0f * kOverlayPadding);
  const float scale = canvasScale();
  const glm::vec2 screen = screenSize();
  Placement p;
  // The matrix is given column by column, the last one being the offset. As y grows upwards, the
  // box's height is subtracted to leave its top one margin below the top of the screen.
  p.toScreen = glm::mat3(scale, 0.0f, 0.0f, 0.0f, scale, 0.0f, kOverlayMargin * scale,
                         screen.y - (kOverlayMargin + box.y) * scale, 1.0f);
  p.min = glm::vec2(0.0f);
  p.max = box;
  p.widget = overlay_->GetComponent<Sprite>();
  placements.push_back(p);
  // The first column takes what the others leave; they stand at its right, the last at the edge.
  const glm::vec2 lo(kOverlayPadding), hi = box - kOverlayPadding;
  for (size_t i = 0; i < labels.size(); ++i) {
    // With three labels and a right edge of 518, the columns end at 318, 418 and 518, and the
    // first runs from 12 to 318.
    const float right = hi.x - static_cast<float>(labels.size() - 1 - i) * kOverlayColumn;
    p.widget = labels[i];
    p.min = i == 0 ? lo : glm::vec2(right - kOverlayColumn, lo.y);
    p.max = {right, hi.y};
    placements.push_back(p);
  }
}

}  // namespace engine
