// The interface drawn offscreen over a frame with no camera (as the loading screen is): a canvas
// made in code, rendered by the real Renderer into SDL's offscreen window, written as a PNG and
// read back. The panel shows its colour with round corners and a soft shadow, the text is crisp,
// the icon is drawn, a mesh in a widget is lit and keeps its place in the draw order, and the
// interface's draw calls are counted.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef STB_IMAGE_IMPLEMENTATION

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/resources.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "offscreen_picture.h"
#include "scratch_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using engine::Color;

using pf_test_support::ColourDistance;
using pf_test_support::Picture;
glm::ivec3 Rgb255(const Color& c) { return {std::lround(c.r * 255), std::lround(c.g * 255), std::lround(c.b * 255)}; }

const Color kPanel{0.239f, 0.545f, 1.0f, 1.0f};  // the palette's secondary #3D8BFF
const Color kGold{1.0f, 0.788f, 0.157f, 1.0f};   // #FFC928
const Color kInk{0.118f, 0.165f, 0.227f, 1.0f};  // #1E2A3A

class UiFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_); !why.empty()) GTEST_SKIP() << why;
    engine_.SetScene(std::make_unique<engine::Scene>("ui"));
    engine_.AddSystem(&ui_);
    engine_.AddSystem(renderer_.get());
    ui_.SetScreenSize(window_.drawableWidth(), window_.drawableHeight());
    canvas_ = engine_.scene()->CreateObject("Canvas");
    canvas_->AddComponent<engine::UiCanvas>();
  }
  void TearDown() override {
    if (renderer_) engine_.RemoveSystem(renderer_.get());
    engine_.RemoveSystem(&ui_);
    engine_.SetScene(nullptr);
  }

  // A widget of type W under the canvas, its centre at (x, y) on the design canvas from its
  // top left (as the screens are designed).
  template <class W>
  W& Add(const std::string& name, glm::vec2 designCentre, glm::vec2 size) {
    engine::GameObject* o = engine_.scene()->CreateObject(name, &canvas_->transform());
    o->transform().SetLocalPosition({designCentre.x - 360.0f, 640.0f - designCentre.y, 0.0f});
    W* w = o->AddComponent<W>();
    w->size = size;
    return *w;
  }

  // The frame rendered and written as a PNG in the test's folder, read back.
  Picture Render(const std::string& file) {
    return pf_test_support::RenderPicture(engine_, *renderer_, scratch_.Path() / file);
  }
  // Screen pixels (from the PNG's top left) of a point of the design canvas.
  glm::ivec2 Px(glm::vec2 design) const { return pf_test_support::DesignPixel(ui_, design); }

  void AddPanelLabelAndIcon() {
    auto& panel = Add<engine::Sprite>("Panel", {360, 640}, {600, 520});
    panel.shape = engine::SpriteShape::Rounded;
    panel.radius = 36;
    panel.fill = kPanel;
    panel.shadow = 24;
    panel.shadowOffset = {0, -8};
    panel.shadowColor = {0, 0, 0, 0.25f};
    auto& label = Add<engine::Label>("Heading", {360, 560}, {520, 110});
    label.text = "Settings";
    label.fontSize = 72;
    auto& star = Add<engine::Sprite>("Star", {360, 760}, {120, 120});
    star.shape = engine::SpriteShape::None;
    star.icon = "star";
    star.iconColor = kGold;
    auto& title = Add<engine::Label>("Title", {360, 220}, {700, 160});
    title.text = "Pinflick";
    title.fontSize = 112;
    title.outline = 4;
    title.shadow = 6;
  }

  pf_test_support::ScratchFolder scratch_{"ui_render"};
  engine::Engine engine_;
  engine::Resources resources_{PF_TEST_CONTENT_DIR};
  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  engine::UiSystem ui_;
  engine::GameObject* canvas_ = nullptr;
};

TEST_F(UiFrame, PanelTextAndIconAreDrawnOverThePlainBackground) {
  AddPanelLabelAndIcon();
  const Picture p = Render("panel.png");
  ASSERT_TRUE(p.data) << "no picture written";
  const engine::DirectionalLight noLight;
  const glm::ivec3 background = Rgb255(noLight.skyBottom);

  // The panel's colour at its centre; plain background far from it.
  const glm::ivec2 centre = Px({360, 660});
  EXPECT_LE(ColourDistance(p.At(centre.x, centre.y), Rgb255(kPanel)), 6);
  EXPECT_LE(ColourDistance(p.At(4, p.h - 4), background), 6);

  // Round corners: the corner of the panel's rectangle is outside the shape, a little in from it
  // along the diagonal is inside.
  const glm::ivec2 corner = Px({60, 380});
  EXPECT_GT(ColourDistance(p.At(corner.x + 1, corner.y + 1), Rgb255(kPanel)), 100) << "a square corner";
  EXPECT_LE(ColourDistance(p.At(corner.x + 14, corner.y + 14), Rgb255(kPanel)), 6);

  // The soft shadow: darker than the background under the panel's lower edge, fading out below.
  const glm::ivec2 under = Px({360, 900 + 10});
  const glm::ivec2 below = Px({360, 900 + 40});
  const int darkUnder = ColourDistance(p.At(under.x, under.y), background),
            darkBelow = ColourDistance(p.At(below.x, below.y), background);
  EXPECT_GT(darkUnder, 15) << "a shadow under the panel";
  EXPECT_LT(darkBelow, darkUnder) << "a shadow that fades";

  // Crisp white text: many pure white pixels and few between white and the panel's blue.
  int white = 0, between = 0;
  const glm::ivec2 a = Px({100, 505}), b = Px({620, 615});
  for (int y = a.y; y < b.y; ++y) {
    for (int x = a.x; x < b.x; ++x) {
      const glm::ivec3 c = p.At(x, y);
      if (ColourDistance(c, {255, 255, 255}) < 30) {
        ++white;
      } else if (ColourDistance(c, Rgb255(kPanel)) >= 30) {
        ++between;
      }
    }
  }
  EXPECT_GT(white, 800) << "the heading's strokes";
  EXPECT_LT(between, white * 7 / 10) << "soft edges: " << between << " between, " << white << " white";

  // The star icon: gold at its middle and over a good part of its box.
  const glm::ivec2 star = Px({360, 765});
  EXPECT_LE(ColourDistance(p.At(star.x, star.y), Rgb255(kGold)), 12);
  int gold = 0;
  const glm::ivec2 s0 = Px({300, 700}), s1 = Px({420, 820});
  for (int y = s0.y; y < s1.y; ++y) {
    for (int x = s0.x; x < s1.x; ++x) gold += ColourDistance(p.At(x, y), Rgb255(kGold)) < 20 ? 1 : 0;
  }
  EXPECT_GT(gold, 700);

  // The title over the background: white strokes inside an ink outline.
  int titleWhite = 0, titleInk = 0;
  const glm::ivec2 t0 = Px({40, 150}), t1 = Px({680, 290});
  for (int y = t0.y; y < t1.y; ++y) {
    for (int x = t0.x; x < t1.x; ++x) {
      const glm::ivec3 c = p.At(x, y);
      titleWhite += ColourDistance(c, {255, 255, 255}) < 30 ? 1 : 0;
      titleInk += ColourDistance(c, Rgb255(kInk)) < 200 && c.b < 160 ? 1 : 0;
    }
  }
  EXPECT_GT(titleWhite, 1500);
  EXPECT_GT(titleInk, 500) << "the outline";

  EXPECT_EQ(renderer_->drawCallsLastFrame(), 1) << "a screen of quads is one draw call";
}

// The glyph atlas starts afresh when it is full; the texture is then made again and only the
// rows that hold glyphs are uploaded. The text must look as it did, with nothing of the old
// glyphs showing through.
TEST_F(UiFrame, TextDrawsTheSameAfterTheGlyphAtlasStartsAfresh) {
  AddPanelLabelAndIcon();
  const Picture before = Render("before.png");
  engine::FontAtlas& atlas = ui_.fonts();
  const uint64_t generation = atlas.generation();
  for (char32_t cp = 'A'; cp <= 'Z' && atlas.generation() == generation; ++cp)
    atlas.Glyph(engine::FontFace::Text, cp, 500);
  ASSERT_EQ(atlas.generation(), generation + 1) << "large letters fill the atlas";
  const Picture after = Render("after.png");
  ASSERT_TRUE(before.data && after.data);
  int differ = 0;
  for (int y = 0; y < before.h; ++y) {
    for (int x = 0; x < before.w; ++x) differ += ColourDistance(before.At(x, y), after.At(x, y)) > 3;
  }
  EXPECT_EQ(differ, 0);
  int white = 0;
  const glm::ivec2 a = Px({100, 505}), b = Px({620, 615});
  for (int y = a.y; y < b.y; ++y) {
    for (int x = a.x; x < b.x; ++x) white += ColourDistance(after.At(x, y), {255, 255, 255}) < 30;
  }
  EXPECT_GT(white, 800) << "the heading is drawn";
}

TEST_F(UiFrame, AMeshInAWidgetIsLitAndKeepsItsPlaceInTheDrawOrder) {
  auto& card = Add<engine::Sprite>("Card", {360, 640}, {300, 300});
  card.fill = {1, 1, 1, 1};
  auto& ball = Add<engine::UiMesh>("Ball", {360, 640}, {240, 240});
  ball.mesh.path = "meshes/dot.json";
  ball.fill = 0.9f;
  auto& cover = Add<engine::Sprite>("Cover", {360, 740}, {300, 40});
  cover.shape = engine::SpriteShape::Rect;
  cover.fill = kInk;
  const Picture p = Render("mesh.png");
  ASSERT_TRUE(p.data);

  // The ball covers the card's middle with shades of its own (lit), not the card's white.
  int shaded = 0;
  std::set<int> shades;
  const glm::ivec2 m0 = Px({300, 560}), m1 = Px({420, 680});
  for (int y = m0.y; y < m1.y; ++y) {
    for (int x = m0.x; x < m1.x; ++x) {
      const glm::ivec3 c = p.At(x, y);
      shaded += ColourDistance(c, {255, 255, 255}) > 40 ? 1 : 0;
      shades.insert(c.r << 16 | c.g << 8 | c.b);
    }
  }
  EXPECT_GT(shaded, 5000) << "the ball over the card";
  EXPECT_GT(shades.size(), 40u) << "lit, not flat";
  // Drawn after the ball, the cover is on top of it.
  const glm::ivec2 onCover = Px({360, 740});
  EXPECT_LE(ColourDistance(p.At(onCover.x, onCover.y), Rgb255(kInk)), 6);
  // Card corners are still the card's.
  const glm::ivec2 cardCorner = Px({230, 510});
  EXPECT_LE(ColourDistance(p.At(cardCorner.x, cardCorner.y), {255, 255, 255}), 6);

  EXPECT_EQ(renderer_->drawCallsLastFrame(), 4) << "card, ball, the ball's layer, cover";
}

}  // namespace

namespace {

// An idle screen costs no drawing: a frame that would show what the window shows is skipped, and
// any change, a lost picture or a new size draws again.
TEST_F(UiFrame, AFrameThatShowsNothingNewIsNotDrawn) {
  auto& panel = Add<engine::Sprite>("Panel", {360, 640}, {300, 200});
  panel.fill = kPanel;
  auto frame = [&] {
    engine_.RunFrame(1.0 / 60.0);
    return renderer_->drewLastFrame();
  };
  EXPECT_TRUE(frame()) << "the first frame";
  const uint64_t drawn = renderer_->framesDrawn();
  EXPECT_FALSE(frame());
  EXPECT_FALSE(frame());
  EXPECT_EQ(renderer_->framesDrawn(), drawn);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"a widget moves",
       [&] {
         panel.transform().SetLocalPosition({4, 0, 0});
       }},
      {"a colour changes", [&] { panel.fill = kGold; }},
      {"the picture was lost", [&] { renderer_->Invalidate(); }},
      {"the window's size changes",
       [&] {
         renderer_->Resize(window_.drawableWidth() / 2, window_.drawableHeight() / 2);
         ui_.SetScreenSize(window_.drawableWidth() / 2, window_.drawableHeight() / 2);
       }},
  };
  for (const Change& c : changes) {
    c.make();
    EXPECT_TRUE(frame()) << c.what;
    EXPECT_FALSE(frame()) << c.what << ", then nothing";
  }
  EXPECT_EQ(renderer_->framesDrawn(), drawn + changes.size());
}

// When only the interface changes over a 3D view, the view is not drawn again: the interface is
// laid over the view kept from the last frame (only where its quads changed), and the picture is
// what a whole frame would draw.
TEST_F(UiFrame, AnInterfaceChangeAloneIsLaidOverTheKeptView) {
  engine::GameObject* eye = engine_.scene()->CreateObject("Camera");
  eye->transform().SetLocalPosition({0, 1.5f, -4});
  eye->AddComponent<engine::Camera>();
  engine::GameObject* pin = engine_.scene()->CreateObject("Pin");
  pin->AddComponent<engine::MeshFilter>()->mesh.path = "meshes/crate.json";
  pin->AddComponent<engine::MeshRenderer>();
  auto& badge = Add<engine::Sprite>("Badge", {360, 200}, {200, 80});
  badge.fill = kPanel;

  Render("whole.png");
  const int wholeFrameCalls = renderer_->drawCallsLastFrame();
  badge.fill = kGold;
  const Picture interfaceOnly = Render("interface.png");
  EXPECT_TRUE(renderer_->drewLastFrame());
  EXPECT_LT(renderer_->drawCallsLastFrame(), wholeFrameCalls) << "only the interface was drawn";
  renderer_->Invalidate();
  const Picture whole = Render("again.png");
  EXPECT_EQ(renderer_->drawCallsLastFrame(), wholeFrameCalls);
  ASSERT_TRUE(interfaceOnly.data && whole.data);
  int differ = 0;
  for (int y = 0; y < whole.h; ++y) {
    for (int x = 0; x < whole.w; ++x) differ += interfaceOnly.At(x, y) != whole.At(x, y);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_LE(ColourDistance(interfaceOnly.At(Px({360, 200})), Rgb255(kGold)), 6) << "the new colour shows";

  // Moved, the badge is drawn where it is now and the view shows again where it was: only that
  // part of the frame is drawn, and it matches a whole frame.
  badge.transform().SetLocalPosition(badge.transform().localPosition() + glm::vec3(120, -40, 0));
  const Picture moved = Render("moved.png");
  EXPECT_TRUE(renderer_->drewLastFrame());
  renderer_->Invalidate();
  const Picture movedWhole = Render("moved-whole.png");
  ASSERT_TRUE(moved.data && movedWhole.data);
  differ = 0;
  for (int y = 0; y < moved.h; ++y) {
    for (int x = 0; x < moved.w; ++x) differ += moved.At(x, y) != movedWhole.At(x, y);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ColourDistance(moved.At(Px({360 - 90, 200})), Rgb255(kGold)), 60) << "the badge's old place is cleared";
}

// The frame profile's live figures: a dark box of small white text at the top left, over the
// screen's own widgets, drawn only when shown and gone when hidden; an idle screen stays idle
// under it.
TEST_F(UiFrame, TheOverlaySitsAtTheTopLeftOverEverythingUntilHidden) {
  auto& panel = Add<engine::Sprite>("Panel", {360, 640}, {720, 1280});
  panel.shape = engine::SpriteShape::Rect;
  panel.fill = kPanel;
  engine::FrameProfile profile;
  profile.SetGpuTimed(true);
  for (size_t row = 0; row < engine::kProfileRows; ++row)
    profile.Add(static_cast<engine::ProfileRow>(row), 0.001 * static_cast<double>(row + 1));
  ui_.SetOverlay(profile.Overlay(60));
  const Picture shown = Render("overlay.png");
  ASSERT_TRUE(shown.data);
  const glm::ivec3 inkOverPanel =
      glm::ivec3(glm::round(glm::mix(glm::vec3(Rgb255(kPanel)), glm::vec3(Rgb255(kInk)), 0.85f)));
  EXPECT_LE(ColourDistance(shown.At(Px({14, 14})), inkOverPanel), 12) << "the box at the top left";
  EXPECT_LE(ColourDistance(shown.At(Px({360, 640})), Rgb255(kPanel)), 6) << "the rest of the screen as it was";
  EXPECT_LE(ColourDistance(shown.At(Px({14, 420})), Rgb255(kPanel)), 6) << "a box of a few lines, not a panel";
  int white = 0;
  for (int y = Px({0, 0}).y; y < Px({0, 300}).y; ++y) {
    for (int x = Px({0, 0}).x; x < Px({420, 0}).x; ++x) white += ColourDistance(shown.At(x, y), {255, 255, 255}) < 60;
  }
  EXPECT_GT(white, 100) << "white text in the box";
  engine_.RunFrame(1.0 / 60.0);
  EXPECT_FALSE(renderer_->drewLastFrame()) << "nothing changed under the overlay";

  ui_.SetOverlay({});
  const Picture hidden = Render("hidden.png");
  ASSERT_TRUE(hidden.data);
  EXPECT_LE(ColourDistance(hidden.At(Px({14, 14})), Rgb255(kPanel)), 6) << "the box is gone";
}

}  // namespace
