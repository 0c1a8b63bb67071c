// Readability on a phone, measured on a drawn frame of level 1 in every visual style: the pins and
// the ball must stand out from the lane by brightness alone (a contrast ratio of at least 3:1, as
// relative luminance goes), since a player glances at a small screen in all kinds of light.
//
// Where the pins, the ball and the bare lane are in the picture is found by projecting their world
// positions with the game camera's own matrix; each is the median luminance of its samples.
//
// Also: the quality tiers show the same picture.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef STB_IMAGE_IMPLEMENTATION

#include "game_scene.h"
#include "offscreen_picture.h"
#include "scratch_folder.h"

#include "engine/render/render_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using playfield_test::GameScene;

// Relative luminance of an sRGB pixel, 0 (black) to 1 (white).
double Luminance(glm::ivec3 c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

class StyleContrast : public ::testing::TestWithParam<pinflick::GameStyle> {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_); !why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override { pinflick::GameManager::forcedStyle.reset(); }

  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  pf_test_support::ScratchFolder scratch_{"playfield_render_tests"};
};

TEST_P(StyleContrast, PinsAndBallStandOutFromTheLane) {
  pinflick::GameManager::forcedStyle = GetParam();
  GameScene game(scratch_.Path() / "data", 1);
  game.engine().AddSystem(renderer_.get());
  game.Start();
  game.Frames(90);  // the camera settles on the over-look
  ASSERT_EQ(game.gm().gameStyle, GetParam());
  const pf_test_support::Picture picture =
      pf_test_support::RenderPicture(game.engine(), *renderer_, scratch_.Path() / "frame.png");
  game.engine().RemoveSystem(renderer_.get());
  ASSERT_TRUE(picture.data);

  engine::GameObject* cameraObject = game.scene().Find("World/CameraRig/GameCamera");
  ASSERT_NE(cameraObject, nullptr);
  const glm::mat4 toClip = cameraObject->GetComponent<engine::Camera>()->ViewProjection(static_cast<float>(picture.w) /
                                                                                        static_cast<float>(picture.h));
  auto luminanceAt = [&](glm::vec3 world) -> std::optional<double> {
    const glm::vec4 clip = toClip * glm::vec4(world, 1.0f);
    if (clip.w <= 0) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int x = static_cast<int>(std::floor((ndc.x * 0.5f + 0.5f) * static_cast<float>(picture.w)));
    const int y = static_cast<int>(std::floor((0.5f - ndc.y * 0.5f) * static_cast<float>(picture.h)));
    if (x < 0 || y < 0 || x >= picture.w || y >= picture.h) return std::nullopt;
    return Luminance(picture.At(x, y));
  };

  std::vector<glm::vec3> things;
  std::vector<double> pins, ball, lane;
  for (pinflick::Bowling* pin : game.scene().FindObjectsOfType<pinflick::Bowling>()) {
    const glm::vec3 base = pin->transform().position();
    things.push_back(base);
    // The belly of the pin, below its neck stripes.
    for (float h = 0.15f; h <= 0.45f; h += 0.05f) {
      if (auto l = luminanceAt(base + pin->transform().up() * h)) pins.push_back(*l);
    }
  }
  ASSERT_GE(things.size(), 3u);
  // Before the first pull the ball waiting at the shooter is the level's stand-in.
  engine::GameObject* waiting = game.level().fakeBall.get();
  ASSERT_NE(waiting, nullptr);
  ASSERT_TRUE(waiting->activeInHierarchy());
  const glm::vec3 centre = waiting->transform().position();
  things.push_back(centre);
  for (float dx = -0.15f; dx <= 0.151f; dx += 0.05f) {
    for (float dy = -0.15f; dy <= 0.151f; dy += 0.05f) {
      if (auto l = luminanceAt(centre + glm::vec3(dx, dy, -0.2f))) ball.push_back(*l);
    }
  }
  // The open lane: boards away from everything on it (and from their shadows), inside its border.
  for (float x = -4.5f; x <= 4.5f; x += 0.5f) {
    for (float z = -6.0f; z <= 9.0f; z += 0.5f) {
      const glm::vec3 p(x, 0.0f, z);
      const bool clear = std::all_of(things.begin(), things.end(),
                                     [&](glm::vec3 t) { return glm::length(glm::vec2(t.x - p.x, t.z - p.z)) > 1.5f; });
      if (!clear) continue;
      if (auto l = luminanceAt(p)) lane.push_back(*l);
    }
  }
  ASSERT_GT(pins.size(), 20u);
  ASSERT_GT(ball.size(), 20u);
  ASSERT_GT(lane.size(), 100u);
  const double pinL = Median(pins), ballL = Median(ball), laneL = Median(lane);
  RecordProperty("pins", std::to_string(pinL));
  RecordProperty("ball", std::to_string(ballL));
  RecordProperty("lane", std::to_string(laneL));
  std::printf("%s: pins %.3f ball %.3f lane %.3f: pins %.2f:1, ball %.2f:1\n",
              std::string(engine::EnumNames<pinflick::GameStyle>::names[static_cast<size_t>(GetParam())]).c_str(), pinL,
              ballL, laneL, Contrast(pinL, laneL), Contrast(ballL, laneL));
  EXPECT_GE(Contrast(pinL, laneL), 3.0) << "pins " << pinL << " on a lane of " << laneL;
  EXPECT_GE(Contrast(ballL, laneL), 3.0) << "ball " << ballL << " on a lane of " << laneL;
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, StyleContrast,
                         ::testing::Values(pinflick::GameStyle::StyleGreen, pinflick::GameStyle::StyleYellow,
                                           pinflick::GameStyle::StyleBlue, pinflick::GameStyle::StylePurple,
                                           pinflick::GameStyle::StyleWhite),
                         [](const auto& styleParam) {
                           return std::string(
                               engine::EnumNames<pinflick::GameStyle>::names[static_cast<size_t>(styleParam.param)]);
                         });

}  // namespace

// The quality tiers trade multisampling and shadow softness for speed and nothing else: the same
// frame drawn at each tier shows the same picture but for edges (antialiasing) and the rims of
// shadows.
TEST(QualityTiers, EveryTierShowsTheSamePicture) {
  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  if (const std::string why = pf_test_support::OpenOffscreen(window, renderer); !why.empty()) GTEST_SKIP() << why;
  pf_test_support::ScratchFolder scratch("playfield_render_tests");
  pinflick::GameManager::forcedStyle = pinflick::GameStyle::StyleGreen;
  GameScene game(scratch.Path() / "data", 1);
  game.engine().AddSystem(renderer.get());
  game.Start();
  game.Frames(90);
  // Time stands still, so that only the tier differs from picture to picture.
  game.engine().time().timeScale = 0.0f;
  std::vector<pf_test_support::Picture> pictures;
  for (engine::Quality q : {engine::Quality::High, engine::Quality::Medium, engine::Quality::Low}) {
    renderer->SetQuality(q);
    EXPECT_EQ(renderer->quality(), q);
    pictures.push_back(pf_test_support::RenderPicture(game.engine(), *renderer,
                                                      scratch.Path() / (std::string(engine::QualityName(q)) + ".png")));
    ASSERT_TRUE(pictures.back().data);
    if (q != engine::Quality::High) {
      EXPECT_TRUE(renderer->drewLastFrame()) << "a new tier draws the next frame";
    }
  }
  game.engine().RemoveSystem(renderer.get());
  pinflick::GameManager::forcedStyle.reset();

  const pf_test_support::Picture& high = pictures[0];
  for (size_t i = 1; i < pictures.size(); ++i) {
    const pf_test_support::Picture& p = pictures[i];
    ASSERT_EQ(p.w, high.w);
    ASSERT_EQ(p.h, high.h);
    long total = 0;
    int far = 0;
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        const int d = pf_test_support::ColourDistance(p.At(x, y), high.At(x, y));
        total += d;
        far += d > 90;
      }
    }
    const double pixels = static_cast<double>(p.w) * p.h;
    EXPECT_LT(static_cast<double>(total) / pixels, 4.0) << "tier " << i << ": the mean difference from high";
    EXPECT_LT(far / pixels, 0.01) << "tier " << i << ": pixels far from high's";
  }
}
