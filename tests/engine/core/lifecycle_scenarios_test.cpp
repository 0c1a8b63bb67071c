// The lifecycle contract, told as stories: each scenario sets up a few objects, acts on them in
// given frames (between frames or inside a hook) and lists the journal it must produce.
#include "engine/core/log.h"
#include "world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace core_test {
namespace {

using engine::Destroy;
using engine::DestroyImmediate;
using engine::Routine;

// Routines. They take the probe by pointer: a routine's frame keeps copies of its parameters.

Routine WaitGameSeconds(Probe* p, double seconds) {
  // std::to_string prints six decimals and the cut leaves four characters: 0.25 becomes "0.250000"
  // and then "0.25", and 0.3f becomes "0.30".
  p->Note("waits " + std::to_string(seconds).substr(0, 4) + " s of game time");
  co_await engine::WaitForSeconds(seconds);
  p->Note("resumed");
}

Routine WaitRealSeconds(Probe* p, double seconds) {
  p->Note("waits " + std::to_string(seconds).substr(0, 4) + " s of real time");
  co_await engine::WaitForSecondsRealtime(seconds);
  p->Note("resumed");
}

Routine FrameEdges(Probe* p) {
  // The code before the first co_await runs inside StartRoutine, so this note lands in the journal
  // at the point of the call.
  p->Note("begins");
  co_await engine::EndOfFrame();
  p->Note("end of frame");
  co_await engine::NextFrame();
  p->Note("next frame");
  co_await engine::EndOfFrame();
  p->Note("end of frame");
  // This wait begins while the end of a frame is already being handled. It must last until the end
  // of the next frame; resuming in the same pass would put both notes in one frame.
  co_await engine::EndOfFrame();
  p->Note("end of the following frame");
}

Routine Ticker(Probe* p) {
  // The loop below never finishes by itself, so the guard goes out of scope only when the
  // coroutine frame is destroyed from outside. Scenarios check this through the probe's
  // freedRoutineFrames.
  FrameGuard guard{p};
  for (;;) {
    p->Note("tick");
    co_await engine::NextFrame();
  }
}

Routine DeactivateOwnObject(Probe* p) {
  p->Note("before");
  // The routine stops its own object while it is running. Its frame has to survive until the next
  // suspension, so "after" is still noted, but the line after the co_await must never be reached.
  p->gameObject().SetActive(false);
  p->Note("after");
  co_await engine::NextFrame();
  p->Note("resumed after deactivating itself");
}

Routine WaitForFlag(Probe* p, const bool* flag) {
  // The lambda copies the pointer, not the flag, so the flag must outlive the routine.
  co_await engine::WaitUntil([flag] { return *flag; });
  p->Note("flag seen");
}

// The timer's name is both the key that CancelInvoke and IsInvoking take and the text written to
// the journal on every call.
void Tick(Probe& p, const std::string& timer, float delay, float rate) {
  p.InvokeRepeating(timer, delay, rate, [probe = &p, timer] { probe->Note(timer); });
}

// One row of the table. The setup runs before the first frame, so whatever it causes is journaled
// as frame 0; then the given number of frames is run with step dt. An expected line reads frame,
// object, then hook or note. Hooks left out of the list are not journaled, but actions tied to
// them with On still run.
struct Scenario {
  const char* name;
  std::string hooks;  // the hooks the journal keeps; "all" or a list
  std::function<void(World&)> setup;
  int frames;
  std::vector<std::string> expected;
  double dt = kFrame;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the scenario's name for a
// failing parameter instead of a dump of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

const std::vector<Scenario> kScenarios =
    {
        {.name = "ActiveObjectsAwakeEnableAndStartBeforeTheirFirstUpdate",
         .hooks = "all",
         // With 1/60 s frames the first fixed step (0.02 s) falls in frame 2.
         .setup =
             [](World& w) {
               // Awake and OnEnable run within Spawn, so A's pair comes before B's. From frame 1
               // on the order is by phase: every Start, then every Update, then every LateUpdate.
               w.Spawn("A");
               w.Spawn("B");
             },
         .frames = 2,
         .expected = {"0 A Awake", "0 A OnEnable", "0 B Awake", "0 B OnEnable", "1 A Start", "1 B Start", "1 A Update",
                      "1 B Update", "1 A LateUpdate", "1 B LateUpdate", "2 A FixedUpdate", "2 B FixedUpdate",
                      "2 A Update", "2 B Update", "2 A LateUpdate", "2 B LateUpdate"}},

        {.name = "InactiveObjectOnlyAwakesUntilActivated",
         .hooks = "all",
         .setup =
             [](World& w) {
               w.Spawn("A", "", false);
               // The activation comes after frame 1, so OnEnable is journaled at once under frame
               // 1, while Start waits for frame 2 and runs ahead of that frame's FixedUpdate.
               w.After(1, [&w] { w.Obj("A").SetActive(true); });
             },
         .frames = 2,
         .expected = {"0 A Awake", "1 A OnEnable", "2 A Start", "2 A FixedUpdate", "2 A Update", "2 A LateUpdate"}},

        {.name = "ParentActivationReachesChildrenButNotTheInactiveOnes",
         .hooks = "OnEnable OnDisable Start Update",
         .setup =
             [](World& w) {
               w.Spawn("P");
               w.Spawn("C", "P");
               w.Spawn("G", "C");
               // Q is inactive in its own right, unlike C and G, which only follow their parent.
               w.Spawn("Q", "P", false);
               // The disabling goes from the parent downwards: P, C, G. Q was never enabled, so it
               // hears no OnDisable.
               w.After(1, [&w] { w.Obj("P").SetActive(false); });
               w.After(2, [&w] {
                 // P, C and G get OnEnable again but no second Start, since Start runs once per
                 // component.
                 w.Obj("P").SetActive(true);
                 w.Note("Q", w.Obj("Q").activeInHierarchy() ? "active" : "still inactive");
               });
               // Q is enabled after frame 3, and its Start in frame 4 comes before all updates of
               // that frame, even those of P, C and G.
               w.After(3, [&w] { w.Obj("Q").SetActive(true); });
             },
         .frames = 4,
         .expected = {"0 P OnEnable",       "0 C OnEnable",  "0 G OnEnable", "1 P Start",    "1 C Start",
                      "1 G Start",          "1 P Update",    "1 C Update",   "1 G Update",   "1 P OnDisable",
                      "1 C OnDisable",      "1 G OnDisable", "2 P OnEnable", "2 C OnEnable", "2 G OnEnable",
                      "2 Q still inactive", "3 P Update",    "3 C Update",   "3 G Update",   "3 Q OnEnable",
                      "4 Q Start",          "4 P Update",    "4 C Update",   "4 G Update",   "4 Q Update"}},

        {.name = "SetEnabledTogglesOneComponentOnly",
         .hooks = "OnEnable OnDisable Start Update",
         .setup =
             [](World& w) {
               w.Spawn("A");
               w.AddProbe("A", "A.2");
               // Only the first probe is switched off; A.2 on the same object goes on updating in
               // frame 2.
               w.After(1, [&w] { w.P("A").SetEnabled(false); });
               w.After(2, [&w] { w.P("A").SetEnabled(true); });
               w.After(3, [&w] {
                 // A disabled component of an inactive object hears nothing, now or on reactivation.
                 w.Obj("A").SetActive(false);
                 // The order of these three calls matters. Both probes hear OnDisable from the
                 // deactivation, then A is disabled silently, so the reactivation sends OnEnable
                 // to A.2 alone.
                 w.P("A").SetEnabled(false);
                 w.Obj("A").SetActive(true);
               });
             },
         .frames = 4,
         .expected = {"0 A OnEnable", "0 A.2 OnEnable", "1 A Start", "1 A.2 Start", "1 A Update", "1 A.2 Update",
                      "1 A OnDisable", "2 A.2 Update", "2 A OnEnable", "3 A Update", "3 A.2 Update", "3 A OnDisable",
                      "3 A.2 OnDisable", "3 A.2 OnEnable", "4 A.2 Update"}},

        {.name = "StartWaitsUntilTheComponentIsFirstEnabled",
         .hooks = "OnEnable OnDisable Start Update",
         .setup =
             [](World& w) {
               // Spawn has already enabled the probe, so OnEnable and OnDisable both fall in frame
               // 0. Start needs an enabled component at the beginning of a frame and therefore
               // stays pending.
               w.Spawn("A").SetEnabled(false);
               w.After(2, [&w] { w.P("A").SetEnabled(true); });
             },
         .frames = 3,
         .expected = {"0 A OnEnable", "0 A OnDisable", "2 A OnEnable", "3 A Start", "3 A Update"}},

        {.name = "ActivatedDuringAnotherUpdateStartsBeforeItsOwnFirstUpdate",
         .hooks = "OnEnable Start Update",
         .setup =
             [](World& w) {
               w.Spawn("A");
               w.Spawn("B", "", false);  // after A in the update order
               // B follows A in the order, yet it gets no Update in frame 2: only OnEnable runs at
               // once. Start and the first Update both wait for frame 3.
               w.On(2, "A", "Update", [&w] { w.Obj("B").SetActive(true); });
             },
         .frames = 3,
         .expected = {"0 A OnEnable", "1 A Start", "1 A Update", "2 A Update", "2 B OnEnable", "3 B Start",
                      "3 A Update", "3 B Update"}},

        {.name = "SpawnedDuringAFixedStepStartsBeforeItsFirstFixedUpdate",
         .hooks = "Awake OnEnable Start FixedUpdate Update",
         // 0.04 s frames: two fixed steps each.
         .setup =
             [](World& w) {
               w.Spawn("A");
               // Frame 1 has two fixed steps, 0.04 / 0.02, and B appears in the first. It sits out
               // the second step because it has not started, then gets Start before its Update in
               // the same frame. B awakes only once although A's hook runs twice, so an action
               // given to On fires a single time.
               w.On(1, "A", "FixedUpdate", [&w] { w.Spawn("B"); });
             },
         .frames = 2,
         .expected = {"0 A Awake", "0 A OnEnable", "1 A Start", "1 A FixedUpdate", "1 B Awake", "1 B OnEnable",
                      "1 A FixedUpdate", "1 B Start", "1 A Update", "1 B Update", "2 A FixedUpdate", "2 B FixedUpdate",
                      "2 A FixedUpdate", "2 B FixedUpdate", "2 A Update", "2 B Update"},
         .dt = 0.04},

        {.name = "DeactivatingItsObjectInOnEnableSparesTheOtherComponents",
         .hooks = "OnEnable OnDisable Start",
         .setup =
             [](World& w) {
               w.Spawn("A", "", false);
               w.AddProbe("A", "A.2");
               // A is the first component to be enabled and switches the object off before A.2 has
               // its turn. A.2 must then hear neither OnEnable nor OnDisable, as the two come only
               // in pairs. The action is used up in frame 1, so the second activation goes through
               // for both probes.
               w.On(kAnyFrame, "A", "OnEnable", [&w] { w.Obj("A").SetActive(false); });
               w.After(1, [&w] { w.Obj("A").SetActive(true); });
               w.After(2, [&w] { w.Obj("A").SetActive(true); });
             },
         .frames = 3,
         .expected = {"1 A OnEnable", "1 A OnDisable", "2 A OnEnable", "2 A.2 OnEnable", "3 A Start", "3 A.2 Start"}},

        {.name = "ReparentingUnderAnInactiveParentDisables",
         .hooks = "OnEnable OnDisable",
         .setup =
             [](World& w) {
               w.Spawn("P", "", false);
               w.Spawn("C");
               // C's own active flag is untouched; it is disabled because its new parent is
               // inactive.
               w.After(1, [&w] { w.Obj("C").transform().SetParent(&w.Obj("P").transform()); });
               // A null parent makes C a root again, and its own flag, still set, enables it.
               w.After(2, [&w] { w.Obj("C").transform().SetParent(nullptr); });
             },
         .frames = 2,
         .expected = {"0 C OnEnable", "1 C OnDisable", "2 C OnEnable"}},

        {.name = "AdoptedTreeIsAttachedBeforeAnyAwakeWhichRunsDepthFirst",
         .hooks = "Awake OnEnable",
         .setup =
             [](World& w) {
               // The tree is built outside any scene: R holds X and Z, and X holds Y.
               auto root = std::make_unique<engine::GameObject>("R");
               auto x = std::make_unique<engine::GameObject>("X");
               auto y = std::make_unique<engine::GameObject>("Y");
               auto z = std::make_unique<engine::GameObject>("Z");
               z->SetActive(false);
               // This has to come before the moves below, which leave the unique_ptrs empty.
               for (auto* o : {root.get(), x.get(), y.get(), z.get()}) {
                 w.Track(*o);
                 w.probes[o->name()] = o->AddComponent<Probe>(w, o->name());
               }
               // Built from the bottom up: Y goes into X while x still owns its object. After the
               // next line x is null and could no longer be used.
               x->transform().AttachBuiltChild(std::move(y));
               root->transform().AttachBuiltChild(std::move(x));
               root->transform().AttachBuiltChild(std::move(z));
               // Z awakes after Y in depth-first order. Finding it here, already in the scene,
               // shows that the whole tree is attached before the first Awake.
               w.On(0, "Y", "Awake", [&w] {
                 const bool attached = w.Obj("R").transform().Find("Z") && w.Obj("Z").scene() == &w.scene();
                 w.Note("Y", attached ? "finds Z live" : "misses Z");
               });
               w.Note("R", "built, nothing has run");
               // The hooks begin only here, and all of them run within this call, which is why the
               // scenario needs no frames. Z is inactive, so it awakes without OnEnable.
               w.scene().Adopt(std::move(root), nullptr);
             },
         .frames = 0,
         .expected = {"0 R built, nothing has run", "0 R Awake", "0 R OnEnable", "0 X Awake", "0 X OnEnable",
                      "0 Y Awake", "0 Y finds Z live", "0 Y OnEnable", "0 Z Awake"}},

        {.name = "DestroyDuringItsOwnUpdateTakesEffectAtTheEndOfTheFrame",
         .hooks = "Update LateUpdate OnDisable OnDestroy",
         .setup =
             [](World& w) {
               w.Spawn("A");
               w.Spawn("B");
               // Destroy only marks the object. For the rest of frame 2 the reference holds and A
               // still gets its LateUpdate; OnDisable and OnDestroy follow at the end of the
               // frame.
               w.On(2, "A", "Update", [&w] {
                 Destroy(&w.Obj("A"));
                 Destroy(&w.Obj("A"));  // twice: still one teardown
                 w.Note("A", w.Alive("A") ? "destroyed, ref still set" : "destroyed, ref empty");
               });
               // B runs after A in LateUpdate of the same frame, so it sees A marked but not yet
               // gone.
               w.On(2, "B", "LateUpdate", [&w] {
                 w.Note("B", w.Alive("A") && w.Obj("A").isDestroying() ? "sees A destroying" : "sees no A");
               });
               // Actions given to After run once the frame's teardown is done, so both the lookup
               // and the stored reference must be empty by now.
               w.After(2, [&w] {
                 w.Note("B", !w.Alive("A") && w.objects["A"].expired() ? "A gone, expired" : "A still there");
               });
             },
         .frames = 3,
         .expected = {"1 A Update", "1 B Update", "1 A LateUpdate", "1 B LateUpdate", "2 A Update",
                      "2 A destroyed, ref still set", "2 B Update", "2 A LateUpdate", "2 B LateUpdate",
                      "2 B sees A destroying", "2 A OnDisable", "2 A OnDestroy", "2 B A gone, expired", "3 B Update",
                      "3 B LateUpdate"}},

        {.name = "DestroyImmediateTearsDownAtOnceAndSkipsTheRestOfTheFrame",
         .hooks = "Update LateUpdate OnDisable OnDestroy",
         .setup =
             [](World& w) {
               // B is spawned first so that its Update precedes A's. A then still has an Update
               // and a LateUpdate due in frame 2, and both must be dropped.
               w.Spawn("B");
               w.Spawn("A");
               w.On(2, "B", "Update", [&w] {
                 // OnDisable and OnDestroy run inside this call, so they stand in the journal
                 // before B's note.
                 DestroyImmediate(&w.Obj("A"));
                 w.Note("B", w.Alive("A") ? "A still there" : "A gone at once");
               });
             },
         .frames = 2,
         .expected = {"1 B Update", "1 A Update", "1 B LateUpdate", "1 A LateUpdate", "2 B Update", "2 A OnDisable",
                      "2 A OnDestroy", "2 B A gone at once", "2 B LateUpdate"}},

        {.name = "DestroyingAParentTakesItsChildrenDeepestFirst",
         .hooks = "Update OnDisable OnDestroy",
         .setup =
             [](World& w) {
               w.Spawn("P");
               w.Spawn("C", "P");
               w.Spawn("G", "C", false);  // never enabled: OnDestroy only
               // C still gets its Update in frame 2, since the teardown waits for the end of the
               // frame. It then goes G, C, P, the reverse of the order used for disabling by
               // SetActive.
               w.On(2, "P", "Update", [&w] { Destroy(&w.Obj("P")); });
               w.After(2, [&w] {
                 // The probe reference is checked both ways: it must test as null and also report
                 // that it has expired.
                 const bool gone = !w.Alive("C") && !w.Alive("G") && !w.probes["C"] && w.probes["C"].expired();
                 w.Note("P", gone ? "children and their components gone" : "children left behind");
               });
             },
         .frames = 2,
         .expected = {"1 P Update", "1 C Update", "2 P Update", "2 C Update", "2 G OnDestroy", "2 C OnDisable",
                      "2 C OnDestroy", "2 P OnDisable", "2 P OnDestroy", "2 P children and their components gone"}},

        {.name = "DestroyThenDestroyImmediateInOneFrameTearsDownOnce",
         .hooks = "OnDisable OnDestroy",
         .setup =
             [](World& w) {
               w.Spawn("P");
               w.Spawn("C", "P");
               w.Spawn("W");
               // C is queued for the end of the frame, but P's immediate destruction in LateUpdate
               // takes C along first. The queued entry must then find nothing to do, or C's hooks
               // would appear twice.
               w.On(2, "C", "Update", [&w] { Destroy(&w.Obj("C")); });
               w.On(2, "W", "LateUpdate", [&w] { DestroyImmediate(&w.Obj("P")); });
             },
         .frames = 3,
         .expected = {"2 C OnDisable", "2 C OnDestroy", "2 P OnDisable", "2 P OnDestroy"}},

        {.name = "GameTimeWaitStandsStillAtTimeScaleZero",
         .hooks = "",
         .setup =
             [](World& w) {
               engine::Engine::time().timeScale = 0;
               Probe& a = w.Spawn("A");
               // Game time is already stopped when the wait begins, so frames 1 to 30 add nothing.
               // The 0.25 s take 15 frames of 1/60 s after that: 30 + 15 = 45.
               a.StartRoutine(WaitGameSeconds(&a, 0.25));
               w.After(30, [&w] {
                 engine::Engine::time().timeScale = 1;
                 w.Note("A", "time scale 1");
               });
             },
         .frames = 60,
         .expected = {"0 A waits 0.25 s of game time", "30 A time scale 1", "45 A resumed"}},

        {.name = "RealTimeWaitRunsAtTimeScaleZero",
         .hooks = "",
         .setup =
             [](World& w) {
               engine::Engine::time().timeScale = 0;
               Probe& a = w.Spawn("A");
               // Real time ignores the scale, so the 0.25 s are over after 15 frames even though
               // game time never moves.
               a.StartRoutine(WaitRealSeconds(&a, 0.25));
             },
         .frames = 30,
         .expected = {"0 A waits 0.25 s of real time", "15 A resumed"}},

        {.name = "NextFrameResumesAfterUpdateAndEndOfFrameAfterLateUpdate",
         .hooks = "Update LateUpdate",
         .setup =
             [](World& w) {
               w.Spawn("A");
               // Started from within Update, so the routine begins in frame 1 ahead of that
               // frame's LateUpdate and can still catch its end.
               w.On(1, "A", "Update", [&w] { w.P("A").StartRoutine(FrameEdges(&w.P("A"))); });
             },
         .frames = 3,
         .expected = {"1 A Update", "1 A begins", "1 A LateUpdate", "1 A end of frame", "2 A Update", "2 A next frame",
                      "2 A LateUpdate", "2 A end of frame", "3 A Update", "3 A LateUpdate",
                      "3 A end of the following frame"}},

        {.name = "DeactivationStopsARoutineForGood",
         .hooks = "OnEnable OnDisable",
         .setup =
             [](World& w) {
               Probe& a = w.Spawn("A");
               a.StartRoutine(Ticker(&a));
               w.After(2, [&w] {
                 // The frame is freed during this call and not at some later update, so the note
                 // right after it already counts one freed frame and no routines.
                 w.Obj("A").SetActive(false);
                 w.Note("A", "frames freed: " + std::to_string(w.P("A").freedRoutineFrames) +
                                 ", routines left: " + std::to_string(w.scene().routineCount()));
               });
               // Reactivation must not revive the routine: no tick may appear in frames 4 and 5.
               w.After(3, [&w] { w.Obj("A").SetActive(true); });
             },
         .frames = 5,
         .expected = {"0 A OnEnable", "0 A tick", "1 A tick", "2 A tick", "2 A OnDisable",
                      "2 A frames freed: 1, routines left: 0", "3 A OnEnable"}},

        {.name = "DestructionStopsARoutineAtTheEndOfTheFrame",
         .hooks = "OnDisable OnDestroy",
         .setup =
             [](World& w) {
               Probe& a = w.Spawn("A");
               w.Spawn("Witness");
               a.StartRoutine(Ticker(&a));
               // The object is marked between frames 1 and 2 and torn down at the end of frame 2,
               // so the routine still ticks once more.
               w.After(1, [&w] { Destroy(&w.Obj("A")); });
               w.After(2, [&w] { w.Note("Witness", "routines left: " + std::to_string(w.scene().routineCount())); });
             },
         .frames = 4,
         .expected = {"0 A tick", "1 A tick", "2 A tick", "2 A OnDisable", "2 A OnDestroy",
                      "2 Witness routines left: 0"}},

        {.name = "RoutineThatDeactivatesItsOwnObjectNeverResumes",
         .hooks = "OnEnable OnDisable",
         .setup =
             [](World& w) {
               w.Spawn("A");
               // SetActive is called from inside the routine, so OnDisable appears between
               // "before" and "after".
               w.On(1, "A", "Update", [&w] { w.P("A").StartRoutine(DeactivateOwnObject(&w.P("A"))); });
               // The object is active again for frames 3 and 4, which gives a wrongly kept routine
               // the chance to resume and show up.
               w.After(2, [&w] { w.Obj("A").SetActive(true); });
             },
         .frames = 4,
         .expected = {"0 A OnEnable", "1 A before", "1 A OnDisable", "1 A after", "2 A OnEnable"}},

        {.name = "WaitUntilResumesAfterTheUpdateThatMakesItTrue",
         .hooks = "Update LateUpdate",
         .setup =
             [](World& w) {
               // Static because the routine and the Update action use the flag long after this
               // setup function has returned.
               static bool flag;
               // A static keeps its value between runs in one process, so it is reset in case the
               // test is repeated.
               flag = false;
               Probe& a = w.Spawn("A");
               a.StartRoutine(WaitForFlag(&a, &flag));
               // The condition is tested after the updates, so the routine sees the flag in frame
               // 3 itself, before LateUpdate.
               w.On(3, "A", "Update", [] { flag = true; });
             },
         .frames = 4,
         .expected = {"1 A Update", "1 A LateUpdate", "2 A Update", "2 A LateUpdate", "3 A Update", "3 A flag seen",
                      "3 A LateUpdate", "4 A Update", "4 A LateUpdate"}},

        {.name = "StopRoutineEndsThatRoutineOnly",
         .hooks = "",
         .setup =
             [](World& w) {
               Probe& a = w.Spawn("A");
               // Both probes sit on the same object, so stopping one routine must not reach the
               // other through their shared owner.
               Probe& b = w.AddProbe("A", "B");
               const engine::RoutineId first = a.StartRoutine(Ticker(&a));
               b.StartRoutine(Ticker(&b));
               w.After(1, [&w, first] {
                 w.P("A").StopRoutine(first);
                 w.Note("A", "frames freed: " + std::to_string(w.P("A").freedRoutineFrames));
               });
             },
         .frames = 2,
         .expected = {"0 A tick", "0 B tick", "1 A tick", "1 B tick", "1 A frames freed: 1", "2 B tick"}},

        {.name = "StartRoutineOnAnInactiveObjectIsRefused",
         .hooks = "OnEnable",
         .setup =
             [](World& w) {
               // Clears earlier messages so that a warning found below can come only from this
               // scenario.
               engine::log::ClearRecent();
               Probe& a = w.Spawn("A", "", false);
               // An id of 0 stands for a refused start. Ticker's body does not run either, as its
               // first tick would be in the journal.
               const engine::RoutineId id = a.StartRoutine(Ticker(&a));
               const bool warned = engine::log::RecentContains("routine not started: 'A' is inactive");
               w.Note("A", std::string(id == 0 ? "refused" : "started") + (warned ? ", warned" : ", silently"));
               // The refused routine is not kept for later: activation brings OnEnable and no
               // tick.
               w.After(1, [&w] { w.Obj("A").SetActive(true); });
             },
         .frames = 3,
         .expected = {"0 A refused, warned", "1 A OnEnable"}},

        {.name = "RepeatingTimersFireAtDelayThenEveryRateUntilCancelled",
         .hooks = "",
         .setup =
             [](World& w) {
               Probe& a = w.Spawn("A");
               // At 60 frames a second the first call comes at frame 30 (0.5 s) and the next ones
               // every 15 frames, at 45 and 60. The second timer has 0.75 s for both values, hence
               // 45 and 90. At frame 45 both are due and run in the order they were set.
               Tick(a, "tick", 0.5f, 0.25f);
               Tick(a, "tock", 0.75f, 0.75f);
               w.After(60, [&w] {
                 // Cancels by name, after the call in frame 60 has been made; the other timer must
                 // go on.
                 w.P("A").CancelInvoke("tick");
                 w.Note("A", std::string("cancelled tick") + (w.P("A").IsInvoking("tock") ? ", tock goes on" : ""));
               });
               w.After(100, [&w] {
                 // Without a name every timer of the component is cancelled. The next "tock" would
                 // be due in frame 135, so the run of 140 frames shows that it stays away.
                 w.P("A").CancelInvoke();
                 w.Note("A", w.P("A").IsInvoking("tock") ? "tock goes on" : "cancelled all");
               });
             },
         .frames = 140,
         .expected = {"30 A tick", "45 A tick", "45 A tock", "60 A tick", "60 A cancelled tick, tock goes on",
                      "90 A tock", "100 A cancelled all"}},

        {.name = "TimersAndGameWaitsKeepTenthsOfASecond",
         .hooks = "",
         .setup =
             [](World& w) {
               Probe& a = w.Spawn("A");
               // 0.1f is slightly more than a tenth, while six frames of 1/60 s add up to about
               // 0.1 s. The call must still come in frame 6; a plain comparison could slip to
               // frame 7. The same holds for 0.2f at frame 12 and 0.3f at frame 18.
               a.Invoke("once", 0.1f, [probe = &a] { probe->Note("once"); });
               Tick(a, "tenth", 0.2f, 0.1f);
               a.StartRoutine(WaitGameSeconds(&a, 0.3f));
             },
         .frames = 24,
         .expected = {"0 A waits 0.30 s of game time", "6 A once", "12 A tenth", "18 A resumed", "18 A tenth",
                      "24 A tenth"}},

        {.name = "TimerFasterThanTheFramesFiresForEveryPeriod",
         .hooks = "",
         // Every 0.01 s: 10 calls in the first 0.1 s, however the frames fall.
         .setup = [](World& w) { Tick(w.Spawn("A"), "tick", 0.01f, 0.01f); },
         .frames = 6,
         .expected = {"1 A tick", "2 A tick", "2 A tick", "3 A tick", "3 A tick", "4 A tick", "5 A tick", "5 A tick",
                      "6 A tick", "6 A tick"}},

        {.name = "TimerStandsStillAtTimeScaleZero",
         .hooks = "",
         .setup =
             [](World& w) {
               Tick(w.Spawn("A"), "tick", 0.5f, 0.25f);
               // The first tick came at frame 30 and the next is due at 45 frames of game time.
               // Stopping after 35 leaves 10 to go, so it comes at 95 + 10 = 105, and the one
               // after it at 120.
               w.After(35, [] { engine::Engine::time().timeScale = 0; });
               w.After(95, [] { engine::Engine::time().timeScale = 1; });
             },
         .frames = 120,
         // Game time stops at 35/60 s; the 0.75 s tick comes 10 frames after it resumes.
         .expected = {"30 A tick", "105 A tick", "120 A tick"}},

        {.name = "TimerRunsWhileInactiveAndEndsWithDestruction",
         .hooks = "OnDestroy",
         .setup =
             [](World& w) {
               Tick(w.Spawn("A"), "tick", 0.5f, 0.25f);
               // Unlike a routine, a timer outlives deactivation: the tick at frame 45 still
               // comes.
               w.After(31, [&w] { w.Obj("A").SetActive(false); });
               // Destroy takes effect at the end of frame 51, before the tick due at frame 60.
               w.After(50, [&w] { Destroy(&w.Obj("A")); });
             },
         .frames = 90,
         .expected = {"30 A tick", "45 A tick", "51 A OnDestroy"}},

        {.name = "SwitchingScenesTearsTheOldOneDownFirst",
         .hooks = "Awake OnDisable OnDestroy",
         .setup =
             [](World& w) {
               w.Spawn("Old");
               w.After(1, [&w] {
                 // The old scene's objects hear OnDisable and OnDestroy inside this call, so both
                 // stand before New's Awake. Spawn then works on the new scene.
                 w.engine.SetScene(std::make_unique<engine::Scene>("next"));
                 w.Spawn("New");
               });
             },
         .frames = 2,
         .expected = {"0 Old Awake", "1 Old OnDisable", "1 Old OnDestroy", "1 New Awake"}},
};

class LifecycleScenario : public testing::TestWithParam<Scenario> {};

// Each scenario gets a fresh World. The hooks to record are set before the setup runs, because
// spawning there already produces frame 0 entries. The final match is exact in order and length,
// so an extra line fails just as a missing one does.
TEST_P(LifecycleScenario, ProducesItsJournal) {
  const Scenario& s = GetParam();
  World w;
  w.RecordHooks(s.hooks);
  s.setup(w);
  w.Run(s.frames, s.dt);
  EXPECT_THAT(w.journal, testing::ElementsAreArray(s.expected));
}

// The scenario's name becomes part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Core, LifecycleScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace core_test
