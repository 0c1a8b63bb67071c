// Scene files: loading now, loading in the background, and what a failed load leaves behind.
#include "content_fixture.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <vector>

namespace data_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Objects that look each other up in Awake, forwards and backwards, and a template instance.
constexpr const char* kBoard = R"({"name": "board", "objects": [
  {"name": "First", "components": [{"type": "Recorder", "lookFor": "Last"}]},
  {"name": "Middle", "children": [
    {"name": "Deep", "components": [{"type": "Recorder", "lookFor": "First"}]},
    {"template": "Widget", "name": "Lane"}]},
  {"name": "Last", "components": [{"type": "Recorder", "lookFor": "Middle/Deep"},
                                  {"type": "Gadget", "buddy": "Middle/Lane"}]}]})";

class SceneLoadingTest : public ContentTest {
 protected:
  SceneLoadingTest() {
    engine::log::SetConsoleLevel(spdlog::level::off);
    Write("scenes/board.json", kBoard);
    scene().CreateObject("Old")->AddComponent<Recorder>();
    journal_.clear();
  }
  ~SceneLoadingTest() override { engine::log::SetConsoleLevel(spdlog::level::info); }
};

TEST_F(SceneLoadingTest, EveryObjectExistsBeforeTheFirstAwake) {
  engine::LoadScene(engine_, resources_, "board");
  EXPECT_THAT(journal_,
              ElementsAre("OnDestroy Old", "Awake First finds Last", "OnEnable First", "Awake Deep finds First",
                          "OnEnable Deep", "Awake Last finds Middle/Deep", "OnEnable Last"));
  EXPECT_EQ(scene().name(), "board");
  EXPECT_EQ(scene().objectCount(), 5u);
  const Gadget* g = scene().Find("Last")->GetComponent<Gadget>();
  EXPECT_EQ(g->buddy.get(), scene().Find("Middle/Lane"));
}

TEST_F(SceneLoadingTest, AnUnnamedSceneTakesItsFileName) {
  Write("scenes/plain.json", R"({"objects": [{"name": "Only"}]})");
  engine::LoadScene(engine_, resources_, "plain");
  EXPECT_EQ(scene().name(), "plain");
  ASSERT_NE(scene().Find("Only"), nullptr);
}

TEST_F(SceneLoadingTest, AMissingSceneLeavesTheRunningOne) {
  engine::Scene* running = &scene();
  try {
    engine::LoadScene(engine_, resources_, "nowhere");
    FAIL();
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("content/scenes/nowhere.json"));
  }
  EXPECT_THROW(engine::LoadScene(engine_, resources_, "../board"), engine::DataError);
  EXPECT_EQ(engine_.scene(), running);
  EXPECT_TRUE(journal_.empty());
}

// Makes the background load poll once a frame, from inside the frame, and notes each render.
class Poller : public engine::EngineSystem {
 public:
  Poller(engine::Engine& e, std::vector<std::string>& journal) : engine_(e), journal_(journal) {}
  std::shared_ptr<engine::AsyncSceneLoad> load;
  void BeginFrame() override {
    if (load) load->Poll();
  }
  void Render() override { journal_.push_back("Render in " + engine_.scene()->name()); }

 private:
  engine::Engine& engine_;
  std::vector<std::string>& journal_;
};

// Holds the background read on its worker (in the scene's template picker, which runs there once
// the file is parsed) until the test opens it. Content files are plain files that read at once.
class ReadGate {
 public:
  engine::TemplatePicker Picker() {
    return [this](const nlohmann::json&) {
      opened_.wait();
      return std::vector<std::string>{};
    };
  }
  void Open() {
    if (!open_) opened_.count_down();
    open_ = true;
  }

 private:
  std::latch opened_{1};
  bool open_ = false;
};

TEST_F(SceneLoadingTest, BackgroundLoadIsHeldAtNinetyPercentAndSwitchesAtTheEndOfAFrame) {
  Write("scenes/next.json",
        R"({"name": "next", "objects": [{"name": "Board", "components": [{"type": "Recorder"}]}]})");
  ReadGate gate;
  Poller poller(engine_, journal_);
  engine_.AddSystem(&poller);
  auto load = std::make_shared<engine::AsyncSceneLoad>(engine_, resources_, "next", false,
                                                       engine::ScenePreparation{{}, gate.Picker()});
  poller.load = load;
  struct Cleanup {
    ReadGate& gate;
    engine::Engine& engine;
    Poller& poller;
    ~Cleanup() {
      gate.Open();
      engine.RemoveSystem(&poller);
    }
  } cleanup{gate, engine_, poller};

  // Reading: nothing to show yet, however many frames pass.
  for (int i = 0; i < 3; ++i) engine_.RunFrame(1.0 / 60);
  EXPECT_EQ(load->progress(), 0.0f);

  gate.Open();
  load->WaitForRead();
  ASSERT_FLOAT_EQ(load->progress(), 0.9f);

  // Read, but held.
  for (int i = 0; i < 3; ++i) engine_.RunFrame(1.0 / 60);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(scene().name(), "before");

  // Allowed: the frame runs to its end in the old scene; the new one replaces it after.
  journal_.clear();
  load->AllowSceneActivation(true);
  engine_.RunFrame(1.0 / 60);
  EXPECT_THAT(journal_, ElementsAre("Render in before", "OnDestroy Old", "Awake Board", "OnEnable Board"));
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(scene().name(), "next");
  EXPECT_FALSE(load->failed());
}

TEST_F(SceneLoadingTest, SceneManagerLoadsInTheBackgroundAndReportsFailures) {
  Write("scenes/broken.json", R"({"objects": [{"name": "Board", "components": [{"type": "Gizmo"}]}]})");
  engine::SceneManager manager(engine_, resources_);
  manager.SetDeterministic(true);  // read at once, so the first frame can activate
  engine_.AddSystem(&manager);

  auto broken = manager.LoadSceneAsync("broken");
  EXPECT_FLOAT_EQ(broken->progress(), 0.9f);
  broken->AllowSceneActivation(true);
  engine_.RunFrame(1.0 / 60);
  EXPECT_TRUE(broken->failed());
  EXPECT_FALSE(broken->isDone());
  EXPECT_THAT(broken->error(), HasSubstr("content/scenes/broken.json"));
  EXPECT_THAT(broken->error(), HasSubstr("unknown component type 'Gizmo'"));
  EXPECT_EQ(scene().name(), "before") << "a failed load leaves the running scene";
  EXPECT_TRUE(journal_.empty());

  auto board = manager.LoadSceneAsync("board");
  board->AllowSceneActivation(true);
  engine_.RunFrame(1.0 / 60);
  EXPECT_EQ(manager.lastError(), broken->error());
  EXPECT_TRUE(board->isDone());
  EXPECT_EQ(scene().name(), "board");
  engine_.RemoveSystem(&manager);
}

}  // namespace
}  // namespace data_test
