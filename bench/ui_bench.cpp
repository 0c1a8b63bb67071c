// Benchmarks of the interface on the CPU, headless (no window, no GL): what the widget toolkit
// costs a frame for a menu-like canvas and for a level-map-like one — the frame's layout and
// tweens (Engine::RunFrame with the UiSystem taking part) and the draw list the renderer would
// ask for (UiSystem::BuildDrawList: a fresh layout and the painter) — and the glyph atlas's
// start-up work, rasterising the type scale's printable ASCII.
//
// The canvases are built in code on a 540 x 960 screen (canvas scale 0.75). The first frames
// before timing fill the atlas, so the timed frames are the steady state. Counters: the draw
// list's quads and commands per frame, and the widgets placed.
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace pinflick::bench {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// The design's type scale: title, heading, subheading, body, small.
constexpr std::array<float, 5> kTypeScale = {112, 72, 48, 36, 28};

class UiCanvasWorld {
 public:
  UiCanvasWorld() {
    engine_.SetScene(std::make_unique<engine::Scene>("ui"));
    engine_.AddSystem(&ui_);
    ui_.SetScreenSize(540, 960);
    canvas_ = engine_.scene()->CreateObject("Canvas");
    canvas_->AddComponent<engine::UiCanvas>();
  }
  ~UiCanvasWorld() {
    engine_.RemoveSystem(&ui_);
    engine_.SetScene(nullptr);
  }

  // A widget of type W; `at` is the local position in its parent (canvas units, y up).
  template <class W = engine::Widget>
  W& Add(const std::string& name, engine::GameObject* parent, glm::vec2 at, glm::vec2 size) {
    engine::GameObject* o = engine_.scene()->CreateObject(name, &(parent ? parent : canvas_)->transform());
    o->transform().SetLocalPosition({at, 0.0f});
    W* w = o->AddComponent<W>();
    w->size = size;
    return *w;
  }
  engine::Sprite& Pill(const std::string& name, engine::GameObject* parent, glm::vec2 at, glm::vec2 size,
                       engine::Color fill, const char* icon) {
    auto& s = Add<engine::Sprite>(name, parent, at, size);
    s.shape = engine::SpriteShape::Pill;
    s.fill = fill;
    s.edge = 10;
    s.edgeColor = {fill.r * 0.8f, fill.g * 0.8f, fill.b * 0.8f, 1};
    s.shadow = 18;
    s.shadowOffset = {0, -6};
    s.gameObject().AddComponent<engine::Button>();
    if (icon) {
      auto& i = Add<engine::Sprite>(name + "Icon", &s.gameObject(), {-size.x * 0.3f, 5}, {56, 56});
      i.shape = engine::SpriteShape::None;
      i.icon = icon;
      i.iconSize = 56;
    }
    return s;
  }
  engine::Label& Text(const std::string& name, engine::GameObject* parent, glm::vec2 at, glm::vec2 size,
                      const std::string& text, float fontSize) {
    auto& l = Add<engine::Label>(name, parent, at, size);
    l.text = text;
    l.fontSize = fontSize;
    return l;
  }

  engine::Engine& engine() { return engine_; }
  engine::UiSystem& ui() { return ui_; }
  engine::GameObject* canvas() { return canvas_; }

 private:
  engine::Engine engine_;
  engine::Resources resources_{PF_BENCH_CONTENT_DIR};
  engine::UiSystem ui_;
  engine::GameObject* canvas_ = nullptr;
};

const engine::Color kPrimary{1.0f, 0.478f, 0.102f, 1};
const engine::Color kSecondary{0.239f, 0.545f, 1.0f, 1};

// The menu: title with a bounce, coin pill, gear, play pill, map and shop, wheel and gift buttons
// with their wobble and badge, and over a veil a settings panel's rows (toggles, labels, chevrons,
// links, close): some 40 widgets.
void BuildMenu(UiCanvasWorld& w) {
  auto& title = w.Text("Title", nullptr, {0, 420}, {700, 160}, "Pinflick", 112);
  title.outline = 4;
  title.shadow = 6;
  auto* bounce = title.gameObject().AddComponent<engine::TweenScale>();
  bounce->from = glm::vec3(0.96f);
  bounce->to = glm::vec3(1.04f);
  bounce->duration = 1.2f;
  bounce->style = engine::TweenStyle::PingPong;

  auto& coins = w.Add<engine::Sprite>("CoinPill", nullptr, {218, 564}, {220, 72});
  coins.spriteName = "coin_pill";
  w.Add<engine::Sprite>("Coin", &coins.gameObject(), {-74, 0}, {52, 52}).spriteName = "coin";
  w.Text("Balance", &coins.gameObject(), {24, 0}, {130, 60}, "1250", 36).align = engine::TextAlign::Right;
  w.Pill("Gear", nullptr, {-292, 560}, {96, 96}, kSecondary, "cog").shape = engine::SpriteShape::Circle;

  auto& play = w.Pill("Play", nullptr, {0, -260}, {440, 120}, kPrimary, "play");
  w.Text("Caption", &play.gameObject(), {30, 5}, {300, 80}, "Play", 48);
  w.Pill("Map", nullptr, {-80, -420}, {120, 120}, kSecondary, "map").shape = engine::SpriteShape::Circle;
  w.Pill("Shop", nullptr, {80, -420}, {120, 120}, kSecondary, "shopping-bag").shape = engine::SpriteShape::Circle;
  for (const char* name : {"Wheel", "Gift"}) {
    auto& b = w.Pill(name, nullptr, {-290, name[0] == 'W' ? 20.0f : -120.0f}, {110, 110}, kPrimary,
                     name[0] == 'W' ? "bullseye" : "gift");
    b.shape = engine::SpriteShape::Circle;
    auto* wobble = b.gameObject().AddComponent<engine::TweenRotation>();
    wobble->from = {0, 0, -6};
    wobble->to = {0, 0, 6};
    wobble->duration = 0.4f;
    wobble->style = engine::TweenStyle::PingPong;
  }
  auto& badge = w.Add<engine::Sprite>("FreeBadge", nullptr, {-270, 80}, {100, 40});
  badge.spriteName = "badge_free";
  w.Text("Free", &badge.gameObject(), {0, 0}, {90, 36}, "FREE", 28);

  auto& veil = w.Add<engine::Sprite>("Veil", nullptr, {0, 0}, {0, 0});
  veil.anchorMin = {0, 0};
  veil.anchorMax = {1, 1};
  veil.spriteName = "veil";

  auto& panel = w.Add<engine::Sprite>("Settings", nullptr, {0, 0}, {600, 880});
  panel.spriteName = "panel";
  w.Text("Heading", &panel.gameObject(), {0, 360}, {500, 100}, "Settings", 72).color = {0.118f, 0.165f, 0.227f, 1};
  const char* rows[] = {"Sound", "Vibration", "Language", "Rank"};
  const char* icons[] = {"volume-up", "mobile", "globe", "trophy"};
  for (int i = 0; i < 4; ++i) {
    const float y = 220.0f - 130.0f * static_cast<float>(i);
    w.Pill(std::string("Toggle") + rows[i], &panel.gameObject(), {-200, y}, {96, 96}, kSecondary, icons[i]).shape =
        engine::SpriteShape::Circle;
    w.Text(std::string("Row") + rows[i], &panel.gameObject(), {60, y}, {340, 70}, rows[i], 36).color = {0.118f, 0.165f,
                                                                                                        0.227f, 1};
  }
  w.Pill("Close", &panel.gameObject(), {260, 400}, {96, 96}, kSecondary, "times").shape = engine::SpriteShape::Circle;
  w.Pill("Previous", &panel.gameObject(), {-40, -170}, {64, 64}, kSecondary, "chevron-left").shape =
      engine::SpriteShape::Circle;
  w.Pill("Next", &panel.gameObject(), {220, -170}, {64, 64}, kSecondary, "chevron-right").shape =
      engine::SpriteShape::Circle;
  w.Text("Terms", &panel.gameObject(), {0, -320}, {400, 50}, "Terms of Service", 28);
  w.Text("Privacy", &panel.gameObject(), {0, -380}, {400, 50}, "Privacy Policy", 28);
}

// The level map: a heading, 6 pages of 16 level buttons (number, lock, three stars each) side
// by side in a clipping view (one page on screen), the page dots and the close button.
void BuildLevelMap(UiCanvasWorld& w) {
  w.Text("Heading", nullptr, {0, 540}, {500, 100}, "Levels", 72);
  auto& view = w.Add<engine::Widget>("View", nullptr, {0, 0}, {720, 900});
  view.clipChildren = true;
  for (int page = 0; page < 6; ++page) {
    auto& p = w.Add<engine::Widget>("Page" + std::to_string(page), &view.gameObject(),
                                    {720.0f * static_cast<float>(page), 0}, {720, 900});
    for (int i = 0; i < 16; ++i) {
      const glm::vec2 at{-255.0f + 170.0f * static_cast<float>(i % 4), 300.0f - 190.0f * static_cast<float>(i / 4)};
      auto& item = w.Add<engine::Sprite>("Item", &p.gameObject(), at, {140, 140});
      item.spriteName = "card";
      item.gameObject().AddComponent<engine::Button>();
      const int level = page * 16 + i + 1;
      w.Text("Number", &item.gameObject(), {0, 18}, {130, 76}, std::to_string(level), 60).color = {0.118f, 0.165f,
                                                                                                   0.227f, 1};
      auto& lock = w.Add<engine::Sprite>("Lock", &item.gameObject(), {0, 0}, {140, 140});
      lock.spriteName = "card_locked";
      lock.gameObject().SetActive(level > 20);
      for (int s = 0; s < 3; ++s) {
        w.Add<engine::Sprite>("Star", &item.gameObject(), {-34.0f + 34.0f * static_cast<float>(s), -36}, {30, 30})
            .spriteName = s < level % 4 ? "star_full" : "star_empty";
      }
    }
  }
  for (int d = 0; d < 6; ++d) {
    w.Add<engine::Sprite>("Dot", nullptr, {-100.0f + 40.0f * static_cast<float>(d), -540}, {d == 0 ? 40.0f : 20.0f, 20})
        .spriteName = d == 0 ? "dot_current" : "dot";
  }
  w.Pill("Close", nullptr, {290, 560}, {96, 96}, kSecondary, "times").shape = engine::SpriteShape::Circle;
}

void MeasureFrames(benchmark::State& state, void (*build)(UiCanvasWorld&)) {
  UiCanvasWorld world;
  build(world);
  for (int i = 0; i < 3; ++i) {
    world.engine().RunFrame(kFrame);
    world.ui().BuildDrawList();
  }
  size_t quads = 0, commands = 0;
  for (auto _ : state) {
    world.engine().RunFrame(kFrame);
    const engine::UiDrawList& list = world.ui().BuildDrawList();
    quads = list.vertices.size() / 4;
    commands = list.commands.size();
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["widgets"] = static_cast<double>(world.ui().lastLayout().size());
}

void BM_UiFrameMenu(benchmark::State& state) { MeasureFrames(state, BuildMenu); }
BENCHMARK(BM_UiFrameMenu)->Unit(benchmark::kMicrosecond);

void BM_UiFrameLevelMap(benchmark::State& state) { MeasureFrames(state, BuildLevelMap); }
BENCHMARK(BM_UiFrameLevelMap)->Unit(benchmark::kMicrosecond);

// The atlas as at start-up: a fresh one, the type scale's printable ASCII rasterised as
// distance fields at canvas scale 0.75 and packed. `glyphs` is how many it holds after.
void BM_AtlasPrewarm(benchmark::State& state) {
  size_t glyphs = 0;
  for (auto _ : state) {
    engine::FontAtlas atlas;
    if (!atlas.Prewarm(kTypeScale, 0.75f)) {
      state.SkipWithError("the type scale does not fit the atlas");
      break;
    }
    glyphs = atlas.glyphCount();
    benchmark::DoNotOptimize(atlas.pixels().data());
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_AtlasPrewarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pinflick::bench
