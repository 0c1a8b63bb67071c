/*
 * Walks the object tree from the scene's roots and turns it into a flat list of placements,
 * parents before their children. Each canvas starts a fresh frame fitted to the screen; below it
 * Place derives a frame from the parent's, emits the widget and recurses through PlaceChildren.
 * Run must set screen_ and out_ before the walk, since the other methods read them. All levels of
 * the recursion share order_ as a stack.
 */
#include "engine/ui/layout.h"

#include "engine/core/scene.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr glm::vec4 kNoClip{-1e9f, -1e9f, 1e9f, 1e9f};

glm::mat3 Translate(glm::vec2 at) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(at, 1.0f);
  return m;
}

glm::mat3 Rotate(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return glm::mat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

glm::mat3 Scale(glm::vec2 s) { return glm::mat3(s.x, 0.0f, 0.0f, 0.0f, s.y, 0.0f, 0.0f, 0.0f, 1.0f); }

// The turn about z of a rotation that turns only about z (as widgets do).
float AngleAboutZ(const glm::quat& q) {
  const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}

// The flash mixes the widget's own colour toward the flash colour, then the parent's tint and the
// press darkening multiply the result; alpha takes no part in either. Own 0.5, flash 1 at alpha
// 0.5, parent 1 and pressDarken 0.2 give (0.5 + 0.25) * 0.8 = 0.6.
Color Tint(const Color& parent, const Widget& w) {
  const float keep = 1.0f - std::clamp(w.pressDarken, 0.0f, 1.0f);
  const float flash = std::clamp(w.flash.a, 0.0f, 1.0f);
  auto channel = [&](float p, float own, float toward) { return p * (own + (toward - own) * flash) * keep; };
  return {channel(parent.r, w.color.r, w.flash.r), channel(parent.g, w.color.g, w.flash.g),
          channel(parent.b, w.color.b, w.flash.b), parent.a * w.color.a * w.alpha};
}

glm::vec4 Intersect(const glm::vec4& a, const glm::vec4& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

}  // namespace

struct UiLayout::Frame {
  glm::mat3 toScreen{1.0f};  // own units to screen pixels
  glm::mat3 hit{1.0f};       // the same without the pressed look
  glm::vec2 min{0.0f}, max{0.0f};
  Color tint;
  glm::vec4 clip = kNoClip;  // where the children may draw

  // Takes all four corners because a turned rectangle can have its extremes at any of them; the
  // clip of a turned widget is thus its upright bounding box.
  glm::vec4 ScreenBounds() const {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2 corner : {min, max, glm::vec2(min.x, max.y), glm::vec2(max.x, min.y)}) {
      const glm::vec2 p(toScreen * glm::vec3(corner, 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    return {lo, hi};
  }
};

void UiLayout::Run(const Scene& scene, glm::vec2 screen, std::vector<Placement>& out) {
  out.clear();
  hit_.clear();
  order_.clear();
  // Written as a negation so that a NaN size also ends here, with the output empty.
  if (!(screen.x > 0.0f && screen.y > 0.0f)) return;
  screen_ = screen;
  out_ = &out;
  for (const auto& root : scene.roots()) FindCanvases(*root);
  out_ = nullptr;
}

void UiLayout::FindCanvases(GameObject& o) {
  if (!o.activeInHierarchy()) return;
  if (UiCanvas* canvas = o.GetComponent<UiCanvas>()) {
    PlaceCanvas(o, *canvas);
    return;
  }
  const Transform& t = o.transform();
  for (size_t i = 0; i < t.childCount(); ++i) FindCanvases(t.GetChild(i).gameObject());
}

void UiLayout::PlaceCanvas(GameObject& o, UiCanvas& canvas) {
  const glm::vec2 design = glm::max(canvas.designSize, glm::vec2(1.0f));
  // The smaller ratio keeps the whole design size visible and the other axis gains room: a
  // 1000x1000 design on 2000x1000 pixels gives s = 1 and an extent of 2000x1000 units.
  const float s = std::min(screen_.x / design.x, screen_.y / design.y);
  const glm::vec2 extent = screen_ / s;
  Frame f;
  f.toScreen = f.hit = Scale(glm::vec2(s)) * Translate(canvas.pivot * extent);
  f.min = -canvas.pivot * extent;
  f.max = (1.0f - canvas.pivot) * extent;
  f.tint = Tint(Color{}, canvas);
  if (canvas.enabled()) Emit(canvas, f, kNoClip);
  if (canvas.clipChildren) f.clip = f.ScreenBounds();
  PlaceChildren(o, f);
}

void UiLayout::Place(GameObject& o, const Frame& parent) {
  if (UiCanvas* canvas = o.GetComponent<UiCanvas>()) {
    PlaceCanvas(o, *canvas);
    return;
  }
  Widget* w = o.GetComponent<Widget>();
  // Without a widget the object is a group over the whole of its parent's rectangle.
  const glm::vec2 size = w ? w->size : glm::vec2(0.0f);
  const glm::vec2 pivot = w ? w->pivot : glm::vec2(0.5f);
  const glm::vec2 anchorMin = w ? w->anchorMin : glm::vec2(0.0f);
  const glm::vec2 anchorMax = w ? w->anchorMax : glm::vec2(1.0f);

  const glm::vec2 span = parent.max - parent.min;
  const glm::vec2 a0 = parent.min + anchorMin * span;
  const glm::vec2 a1 = parent.min + anchorMax * span;
  // Size adds to the span between the anchors: equal anchors make it the whole extent, while
  // anchors 0 and 1 in a parent 200 wide with size -20 give 180.
  const glm::vec2 extent = (a1 - a0) + size;
  const Transform& t = o.transform();
  const glm::vec2 at = a0 + (a1 - a0) * pivot + glm::vec2(t.localPosition());
  const glm::mat3 local = Translate(at) * Rotate(AngleAboutZ(t.localRotation())) * Scale(glm::vec2(t.localScale()));

  Frame f;
  f.hit = parent.hit * local;
  f.toScreen = parent.toScreen * local;
  // Nudge stands left of local, so it moves in the parent's units whatever the widget's turn or
  // scale; pressScale stands innermost, so it shrinks about the pivot. Children inherit both
  // through toScreen, and hit has neither.
  if (w) f.toScreen = parent.toScreen * Translate(w->nudge) * local * Scale(glm::vec2(w->pressScale));
  f.min = -pivot * extent;
  f.max = (1.0f - pivot) * extent;
  f.tint = w ? Tint(parent.tint, *w) : parent.tint;
  f.clip = parent.clip;
  if (w) {
    if (w->enabled()) Emit(*w, f, parent.clip);
    if (w->clipChildren) f.clip = Intersect(parent.clip, f.ScreenBounds());
  }
  PlaceChildren(o, f);
}

void UiLayout::PlaceChildren(GameObject& o, const Frame& frame) {
  const Transform& t = o.transform();
  const size_t begin = order_.size();
  for (size_t i = 0; i < t.childCount(); ++i) {
    GameObject& child = t.GetChild(i).gameObject();
    if (!child.activeInHierarchy()) continue;
    const Widget* w = child.GetComponent<Widget>();
    const int depth = w ? w->depth : 0;
    // Insertion keeps tree order among equal depths and needs no buffer.
    order_.push_back({depth, &child});
    for (size_t j = order_.size() - 1; j > begin && order_[j - 1].depth > depth; --j)
      std::swap(order_[j], order_[j - 1]);
  }
  const size_t end = order_.size();
  for (size_t i = begin; i < end; ++i) Place(*order_[i].object, frame);  // by index: the places below push
  // Back to the length at entry, which keeps the caller's run intact while it is still looping
  // over it.
  order_.resize(begin);
}

void UiLayout::Emit(Widget& w, const Frame& f, const glm::vec4& clip) {
  Placement p;
  p.widget = &w;
  p.toScreen = f.toScreen;
  p.min = f.min;
  p.max = f.max;
  p.tint = f.tint;
  p.clip = clip;
  out_->push_back(p);
  hit_.push_back(f.hit);
}

}  // namespace engine
