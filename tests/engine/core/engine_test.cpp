// The Engine: one at a time, the order of a frame's phases, and calls deferred to the frame's end.
#include "world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace core_test {
namespace {

// The inner braces matter: `first` must be gone before Exists is asked again and before `again`
// can be built.
TEST(EngineTest, OnlyOneAtATime) {
  EXPECT_FALSE(engine::Engine::Exists());
  EXPECT_THROW(engine::Engine::Get(), std::logic_error);
  {
    engine::Engine first;
    EXPECT_THROW(engine::Engine second, std::logic_error);
    // The refused second engine must leave the first one registered and able to run a frame.
    EXPECT_EQ(&engine::Engine::Get(), &first);
    first.RunFrame(kFrame);
    EXPECT_EQ(engine::Engine::time().frameCount, 1);
  }
  EXPECT_FALSE(engine::Engine::Exists());
  engine::Engine again;  // a fresh clock
  EXPECT_EQ(engine::Engine::time().frameCount, 0);
}

// Writes the system's part of the frame into the world's journal.
class JournalSystem : public engine::EngineSystem {
 public:
  explicit JournalSystem(World& w) : w_(w) {}
  void BeginFrame() override { w_.Note("system", "BeginFrame"); }
  void FixedStep(float) override { w_.Note("system", "FixedStep"); }
  void Render() override { w_.Note("system", "Render"); }
  void ObjectRemoved(engine::GameObject& o) override { w_.Note("system", "removes " + o.name()); }

 private:
  World& w_;
};

// Started before the first frame, it resumes in that frame after Update, then again after Render.
// It keeps a bare pointer, so the probe must outlive both waits.
engine::Routine NotePhases(Probe* p) {
  co_await engine::NextFrame();
  p->Note("routine");
  co_await engine::EndOfFrame();
  p->Note("end-of-frame routine");
}

TEST(EngineTest, FramePhasesRunInOrder) {
  World w;
  JournalSystem system(w);
  w.engine.AddSystem(&system);
  w.RecordHooks("Start FixedUpdate Update LateUpdate OnDestroy");
  Probe& a = w.Spawn("A");
  a.StartRoutine(NotePhases(&a));
  a.Invoke("timer", 0.02f, [p = &a] { p->Note("timer"); });
  // Destroy is called in LateUpdate, yet OnDestroy comes only after Render. The deferred call
  // comes later still, and its text shows that inFrame is already false by then.
  w.On(2, "A", "LateUpdate", [&w] {
    engine::Destroy(&w.Obj("A"));
    w.engine.AtEndOfFrame([&w] { w.Note("engine", w.engine.inFrame() ? "deferred call, in frame" : "deferred call"); });
  });
  w.Run(2);  // the first fixed step is in frame 2
  // The engine was given a bare pointer, and `system` is destroyed before `w`, which owns the
  // engine; without this the engine would outlive a system it still lists.
  w.engine.RemoveSystem(&system);
  EXPECT_THAT(w.journal,
              testing::ElementsAre("1 system BeginFrame", "1 A Start", "1 A Update", "1 A routine", "1 A LateUpdate",
                                   "1 system Render", "1 A end-of-frame routine", "2 system BeginFrame",
                                   "2 A FixedUpdate", "2 system FixedStep", "2 A Update", "2 A timer", "2 A LateUpdate",
                                   "2 system Render", "2 A OnDestroy", "2 system removes A", "2 engine deferred call"));
}

TEST(EngineTest, AtEndOfFrameOutsideAFrameRunsAtOnce) {
  engine::Engine e;
  bool ran = false;
  // With no frame under way there is no end to wait for, so the call has run by the time
  // AtEndOfFrame returns.
  e.AtEndOfFrame([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace core_test
