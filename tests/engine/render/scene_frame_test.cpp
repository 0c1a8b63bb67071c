// The 3D view drawn by the real renderer into SDL's offscreen window: what a frame draws follows the
// objects as they come and go (activated, disabled, destroyed, added), and once warmed up a frame
// of a moving scene allocates nothing.
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/resources.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "counted_new.h"
#include "offscreen_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Every operator new of the program so far (counted_new.cpp).

namespace {

// A camera and a light over a crate and a floor of boards, drawn without an interface.
class SceneFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pf_test_support::OpenOffscreen(window_, renderer_); !why.empty()) GTEST_SKIP() << why;
    engine_.SetScene(std::make_unique<engine::Scene>("scene"));
    engine_.AddSystem(renderer_.get());
    eye_ = engine_.scene()->CreateObject("Camera");
    eye_->transform().SetLocalPosition({0, 3, -8});
    eye_->transform().SetLocalEulerAngles({15, 0, 0});
    eye_->AddComponent<engine::Camera>();
    engine::GameObject* sun = engine_.scene()->CreateObject("Sun");
    sun->transform().SetLocalEulerAngles({56, 25, 0});
    sun->AddComponent<engine::DirectionalLight>();
    crate_ = Shown("Crate", "meshes/crate.json", "");
    floor_ = Shown("Floor", "meshes/ground.json", "materials/ground_green.json");
  }
  void TearDown() override {
    if (renderer_) engine_.RemoveSystem(renderer_.get());
    engine_.SetScene(nullptr);
  }

 public:
  engine::GameObject* Shown(const std::string& name, const std::string& mesh, const std::string& material) {
    engine::GameObject* o = engine_.scene()->CreateObject(name);
    o->AddComponent<engine::MeshFilter>()->mesh.path = mesh;
    o->AddComponent<engine::MeshRenderer>()->material.path = material;
    return o;
  }

  // One frame drawn; its draw calls.
  int Frame() {
    engine_.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(renderer_->drewLastFrame());
    return renderer_->drawCallsLastFrame();
  }

 protected:
  engine::Engine engine_;
  engine::Resources resources_{PF_TEST_CONTENT_DIR};
  engine::Window window_;
  std::unique_ptr<engine::Renderer> renderer_;
  engine::GameObject* eye_ = nullptr;
  engine::GameObject* crate_ = nullptr;
  engine::GameObject* floor_ = nullptr;
};

// Each mesh that casts a shadow is drawn in the shadow map and in the view, and the sky once:
// the crate and the floor make five calls, one of them alone three.
struct ComeAndGoCase {
  const char* name;
  std::function<void(SceneFrame&, engine::GameObject& crate, engine::GameObject& eye)> change;
  int drawCalls;
};

void PrintTo(const ComeAndGoCase& c, std::ostream* os) { *os << c.name; }

class ComeAndGo : public SceneFrame, public testing::WithParamInterface<ComeAndGoCase> {};

TEST_P(ComeAndGo, TheFrameDrawsWhatIsActiveNow) {
  ASSERT_EQ(Frame(), 5);
  GetParam().change(*this, *crate_, *eye_);
  EXPECT_EQ(Frame(), GetParam().drawCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ComeAndGo,
    testing::Values(
        ComeAndGoCase{"Deactivated",
                      [](SceneFrame&, engine::GameObject& crate, engine::GameObject&) { crate.SetActive(false); }, 3},
        ComeAndGoCase{"RendererDisabled",
                      [](SceneFrame&, engine::GameObject& crate, engine::GameObject&) {
                        crate.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
                      },
                      3},
        ComeAndGoCase{
            "Destroyed",
            [](SceneFrame&, engine::GameObject& crate, engine::GameObject&) { engine::DestroyImmediate(&crate); }, 3},
        ComeAndGoCase{"BackAgain",
                      [](SceneFrame& f, engine::GameObject& crate, engine::GameObject&) {
                        crate.SetActive(false);
                        f.Frame();
                        crate.SetActive(true);
                      },
                      5},
        ComeAndGoCase{"AnotherOfTheSameMesh",
                      [](SceneFrame& f, engine::GameObject&, engine::GameObject&) {
                        f.Shown("Crate2", "meshes/crate.json", "")->transform().SetLocalPosition({2, 0, 0});
                      },
                      5},
        ComeAndGoCase{
            "AMeshOfItsOwn",
            [](SceneFrame& f, engine::GameObject&, engine::GameObject&) { f.Shown("Disc", "meshes/circle.json", ""); },
            6},
        ComeAndGoCase{"NoCamera",
                      [](SceneFrame&, engine::GameObject&, engine::GameObject& eye) { eye.SetActive(false); }, 0}),
    [](const testing::TestParamInfo<ComeAndGoCase>& p) { return std::string(p.param.name); });

// A scene that was live before the renderer started is drawn from the renderer's first frame.
TEST(SceneBeforeRenderer, IsDrawnFromTheFirstFrame) {
  engine::Engine engine;
  engine::Resources resources{PF_TEST_CONTENT_DIR};
  engine.SetScene(std::make_unique<engine::Scene>("scene"));
  engine::GameObject* eye = engine.scene()->CreateObject("Camera");
  eye->transform().SetLocalPosition({0, 3, -8});
  eye->AddComponent<engine::Camera>();
  engine::GameObject* crate = engine.scene()->CreateObject("Crate");
  crate->AddComponent<engine::MeshFilter>()->mesh.path = "meshes/crate.json";
  crate->AddComponent<engine::MeshRenderer>();
  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  if (const std::string why = pf_test_support::OpenOffscreen(window, renderer); !why.empty()) GTEST_SKIP() << why;
  engine.AddSystem(renderer.get());
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(renderer->drawCallsLastFrame(), 3);
  engine.RemoveSystem(renderer.get());
  engine.SetScene(nullptr);
}

TEST_F(SceneFrame, AMovingSceneIsDrawnWithoutAllocating) {
  auto move = [&](int frame) { crate_->transform().SetLocalPosition({0.01f * static_cast<float>(frame), 0, 0}); };
  for (int frame = 0; frame < 3; ++frame) {
    move(frame);
    Frame();
  }
  const long before = CountedAllocations();
  ASSERT_GT(before, 0) << "the counter sees this program's allocations";
  for (int frame = 3; frame < 13; ++frame) {
    move(frame);
    renderer_->Render();
    ASSERT_TRUE(renderer_->drewLastFrame());
  }
  EXPECT_EQ(CountedAllocations() - before, 0);
}

}  // namespace
