// An object that outlives its scene: it moves on into the next scene live, keeping its state, with
// no second Awake or OnEnable, and its Update still called there; its routines end with the move.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Logs its one-time hooks by name and only counts Update, so a test can compare the whole list
// however many frames ran. The list is static and shared by the tests, so each one clears it
// first.
class Keeper : public engine::Component {
 public:
  static inline std::vector<std::string> calls;
  int updates = 0;
  bool routineWoke = false;
  void Awake() override { calls.push_back("awake"); }
  void OnEnable() override { calls.push_back("enable"); }
  void Start() override { calls.push_back("start"); }
  void Update() override { ++updates; }
  // The wait is 0.5 s, or about 30 frames at 1/60 s. The flag turns true only if the routine is
  // resumed after that.
  engine::Routine Later() {
    co_await engine::WaitForSeconds(0.5);
    routineWoke = true;
  }
};

TEST(PersistentObjectTest, MovesIntoTheNextSceneLiveAndKeepsItsState) {
  Keeper::calls.clear();
  engine::Engine engine;
  engine.SetScene(std::make_unique<engine::Scene>("first"));
  engine::GameObject* o = engine.scene()->CreateObject("Services");
  engine::GameObject* child = engine.scene()->CreateObject("Part", &o->transform());
  auto* keeper = o->AddComponent<Keeper>();
  engine.scene()->CreateObject("Level");
  o->DontDestroyOnLoad();
  // One frame lets Start run before the move, so a second Start would show up as a fourth entry.
  engine.RunFrame(1.0 / 60);
  // Started after the frame, so the routine is still waiting when the scene changes.
  keeper->StartRoutine(keeper->Later());
  const engine::Ref<Keeper> ref = keeper;

  engine.SetScene(std::make_unique<engine::Scene>("second"));
  ASSERT_TRUE(ref) << "the object survived the change of scene";
  EXPECT_EQ(o->scene(), engine.scene());
  EXPECT_EQ(engine.scene()->Find("Services/Part"), child);
  EXPECT_EQ(engine.scene()->Find("Level"), nullptr) << "the rest of the old scene is gone";
  EXPECT_EQ(Keeper::calls, (std::vector<std::string>{"awake", "enable", "start"}))
      << "no second Awake, OnEnable or Start";

  const int before = ref->updates;
  // Sixty frames are one second, twice the routine's wait, so a routine that was still alive would
  // have set the flag by now.
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60);
  EXPECT_EQ(ref->updates, before + 60) << "its Update runs in the new scene";
  EXPECT_FALSE(ref->routineWoke) << "its routines ended with the old scene's frames";
}

TEST(PersistentObjectTest, AStartStillOwedRunsInTheNextScene) {
  Keeper::calls.clear();
  engine::Engine engine;
  engine.SetScene(std::make_unique<engine::Scene>("first"));
  engine::GameObject* o = engine.scene()->CreateObject("Services");
  o->AddComponent<Keeper>();
  o->DontDestroyOnLoad();
  // No frame has run yet, so Start is still pending when the object changes scene.
  engine.SetScene(std::make_unique<engine::Scene>("second"));
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(Keeper::calls, (std::vector<std::string>{"awake", "enable", "start"}));
}

}  // namespace
