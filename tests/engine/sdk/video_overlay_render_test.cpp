// The video overlay drawn offscreen by the real renderer over a game canvas, written as a PNG and
// read back: the dark screen hides the game, the video area shows the video colour, the badge is
// gold, the countdown's text is white, and the close button stands out at the top right.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef STB_IMAGE_IMPLEMENTATION

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/resources.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/sdk/sdk_types.h"
#include "engine/sdk/video_overlay.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "offscreen_picture.h"
#include "scratch_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using pf_test_support::Picture;

using pf_test_support::ColourDistance;
int Brightness(glm::ivec3 c) { return c.r + c.g + c.b; }

class VideoOverlayFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_); !why.empty()) GTEST_SKIP() << why;
    engine::RegisterWidgetTypes();
    engine::sdk::RegisterSdkTypes();
    engine_.SetScene(std::make_unique<engine::Scene>("sdk"));
    engine_.AddSystem(&ui_);
    engine_.AddSystem(renderer_.get());
    ui_.SetScreenSize(window_.drawableWidth(), window_.drawableHeight());
    // A bright game panel under the overlay, which must not show through.
    engine::GameObject* canvas = engine_.scene()->CreateObject("GameCanvas");
    canvas->AddComponent<engine::UiCanvas>();
    auto* panel = engine_.scene()->CreateObject("Panel", &canvas->transform())->AddComponent<engine::Sprite>();
    panel->size = {700, 1200};
    panel->fill = {1.0f, 0.478f, 0.102f, 1.0f};
  }
  void TearDown() override {
    if (renderer_) engine_.RemoveSystem(renderer_.get());
    engine_.RemoveSystem(&ui_);
    engine_.SetScene(nullptr);
  }

  Picture Render(const std::string& file) {
    return pf_test_support::RenderPicture(engine_, *renderer_, scratch_.Path() / file);
  }
  // Screen pixels (from the top left) of a point of the design canvas (from its top left).
  glm::ivec2 Px(glm::vec2 design) const { return pf_test_support::DesignPixel(ui_, design); }
  // Screen pixels, from the top left, of a point `inset` canvas units in from the screen's top right.
  glm::ivec2 FromTopRight(glm::vec2 inset) const {
    const float s = ui_.canvasScale();
    return {std::lround(ui_.screenSize().x - inset.x * s), std::lround(inset.y * s)};
  }

  pf_test_support::ScratchFolder scratch_{"sdk_render"};
  engine::Engine engine_;
  engine::Resources resources_{PF_TEST_CONTENT_DIR};
  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  engine::UiSystem ui_;
};

TEST_F(VideoOverlayFrame, ShowsTheVideoTheCountdownAndTheCloseButtonOverADarkScreen) {
  auto* overlay = engine::sdk::VideoOverlay::Open(true, [] {});
  ASSERT_NE(overlay, nullptr);
  overlay->ShowProgress(3.2, 0.36f);
  const Picture p = Render("overlay.png");
  ASSERT_TRUE(p.data) << "no picture written";

  // The game's orange panel is hidden behind the dark screen, in the corners and around the video.
  for (glm::vec2 at : {glm::vec2{40, 1240}, glm::vec2{360, 1100}, glm::vec2{360, 200}}) {
    EXPECT_LT(Brightness(p.At(Px(at))), 80) << at.x << "," << at.y;
  }
  // The video area in the video colour (#8E5BFF at its top, deepening downwards), away from the
  // play button and the shine.
  const glm::ivec3 top = p.At(Px({100, 440}));
  EXPECT_LE(ColourDistance(top, {142, 91, 255}), 60) << top.r << " " << top.g << " " << top.b;
  // The play button: lighter than the video around it.
  EXPECT_GT(Brightness(p.At(Px({360, 620}))), Brightness(p.At(Px({200, 620}))) + 40);
  // The gold "Ad" badge at the top left.
  const glm::ivec3 badge = p.At(Px({360 - 360 + 54, 0}) + glm::ivec2(0, std::lround(74 * ui_.canvasScale())));
  EXPECT_LE(ColourDistance(badge, {255, 201, 40}), 40) << badge.r << " " << badge.g << " " << badge.b;
  // The countdown: white strokes under the video.
  int white = 0;
  const glm::ivec2 c0 = Px({160, 800}), c1 = Px({560, 868});
  for (int y = c0.y; y < c1.y; ++y) {
    for (int x = c0.x; x < c1.x; ++x) white += Brightness(p.At({x, y})) > 700 ? 1 : 0;
  }
  EXPECT_GT(white, 600) << "\"Reward in 4\"";
  // The close button: a light ring and cross on the dark screen at the top right.
  int light = 0;
  const glm::ivec2 b0 = FromTopRight({128, 32}), b1 = FromTopRight({32, 128});
  for (int y = b0.y; y < b1.y; ++y) {
    for (int x = b0.x; x < b1.x; ++x) light += Brightness(p.At({x, y})) > 300 ? 1 : 0;
  }
  EXPECT_GT(light, 300) << "the close button";
}

}  // namespace
