// Placements made by hand, as the layout would make them, for a painter of its own; and a reader
// that turns the draw list's vertices back into quads (their screen box, kind and colours).
//
// The content folder is the source tree's, which has no fonts/: the atlas reads the system's.
#pragma once

#include "log_lines.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace paint_test {

inline constexpr glm::vec2 kScreen{720.0f, 1280.0f};

struct QuadView {
  engine::UiQuadKind kind;
  glm::vec2 lo, hi;       // screen box
  glm::vec4 bottom, top;  // colours at the lower and upper corners
  glm::vec4 color2, shape, params, clip;
  glm::vec2 centre() const { return (lo + hi) * 0.5f; }
  glm::vec2 size() const { return hi - lo; }
};

inline std::vector<QuadView> Quads(const engine::UiDrawList& list) {
  std::vector<QuadView> out;
  for (size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
    const auto& v = list.vertices;
    QuadView q{v[i].kind(), v[i].pos,   v[i].pos,    v[i].color, v[i + 2].color,
               v[i].color2, v[i].shape, v[i].params, v[i].clip};
    for (size_t k = i; k < i + 4; ++k) {
      q.lo = glm::min(q.lo, v[k].pos);
      q.hi = glm::max(q.hi, v[k].pos);
    }
    out.push_back(q);
  }
  return out;
}

using pf_test_support::LogLinesWith;

class PaintFixture : public ::testing::Test {
 protected:
  PaintFixture() { engine::log::ClearRecent(); }

  // A widget of type W on a new object named `name`, placed with its centre at `centre` (screen
  // pixels) and its rectangle `size` canvas units at `scale` pixels per unit.
  template <class W>
  W& Add(const std::string& name, glm::vec2 centre, glm::vec2 size, float scale = 1.0f) {
    auto object = std::make_unique<engine::GameObject>(name);
    W* w = object->AddComponent<W>();
    w->size = size;
    objects_.push_back(std::move(object));
    engine::Placement p;
    p.widget = w;
    p.toScreen = glm::mat3(scale, 0, 0, 0, scale, 0, centre.x, centre.y, 1);
    p.min = -size * 0.5f;
    p.max = size * 0.5f;
    layout.push_back(p);
    return *w;
  }
  engine::Placement& Last() { return layout.back(); }

  const engine::UiDrawList& Build(float canvasScale = 1.0f, glm::vec2 screen = kScreen) {
    return painter.Build(layout, canvasScale, screen);
  }
  std::vector<QuadView> BuildQuads(float canvasScale = 1.0f) { return Quads(Build(canvasScale)); }

  engine::Resources resources{PF_TEST_CONTENT_DIR};
  engine::UiPainter painter;
  std::vector<engine::Placement> layout;

 private:
  std::vector<std::unique_ptr<engine::GameObject>> objects_;
};

}  // namespace paint_test
