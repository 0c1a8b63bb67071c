/*
 * Turns a frame's pointer state into press, release and click calls on the components of one
 * object, and answers where widgets lie on the screen. BeginFrame lays out first and dispatches
 * second, because HitTest reads placements_ and the layout's hit matrices side by side, by the
 * same index. Press stores the object and its receivers in State; Release works from that record,
 * whatever lies under the pointer by then. What is kept across calls to handlers is held by Ref
 * and looked up again before use, since a handler may destroy it.
 */
#include "engine/ui/ui_system.h"

#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/layout.h"

#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

// Not owned: the constructor sets it and the destructor clears it, so Exists is false outside that
// span and Get throws.
UiSystem* g_ui = nullptr;

constexpr glm::vec2 kDesignSize{720.0f, 1280.0f};

// All four edges count as inside, so a point exactly on the clip's border still hits.
bool Contains(const glm::vec4& clip, glm::vec2 p) {
  return p.x >= clip.x && p.y >= clip.y && p.x <= clip.z && p.y <= clip.w;
}

// Whether presses on this widget's object stop there: a receiver of presses, or a veil.
bool TakesPresses(const Widget& w) {
  if (w.raycastTarget) return true;
  for (const auto& c : w.gameObject().components()) {
    // A disabled receiver does not count, so the press falls through to whatever lies below.
    if (c->enabled() && dynamic_cast<PressReceiver*>(c.get())) return true;
  }
  return false;
}

}  // namespace

struct UiSystem::State {
  UiLayout layout;

  // The current press: the object that took it and the receivers told of it.
  bool pressing = false;
  Ref<GameObject> pressed;
  std::vector<Ref<Component>> receivers;
  bool blocked = false;   // taken by a button that is not interactable: nothing is told
  bool movedFar = false;  // further than kClickSlop from where it went down, at any time
  glm::vec2 downAt{0.0f};

  std::vector<Ref<Component>> clicked;  // scratch for a click's listeners
};

UiSystem::UiSystem() : state_(std::make_unique<State>()) {
  // Throwing here leaves g_ui with the first system: a destructor does not run for an object whose
  // constructor threw.
  if (g_ui) throw std::logic_error("only one UI system may exist at a time");
  g_ui = this;
}

UiSystem::~UiSystem() {
  if (g_ui == this) g_ui = nullptr;
}

UiSystem& UiSystem::Get() {
  if (!g_ui) throw std::logic_error("no UI system is running");
  return *g_ui;
}

bool UiSystem::Exists() { return g_ui != nullptr; }

void UiSystem::SetScreenSize(int width, int height) {
  screen_ = {width, height};
  screenSet_ = true;
}

glm::vec2 UiSystem::screenSize() const {
  if (screenSet_) return glm::vec2(screen_);
  if (Input::Exists()) return {Input::Get().screenWidth(), Input::Get().screenHeight()};
  return kDesignSize;
}

float UiSystem::canvasScale() const {
  const glm::vec2 screen = screenSize();
  // The smaller ratio wins, so the whole design area fits: 1080 x 2400 gives min(1.5, 1.875) =
  // 1.5.
  return std::min(screen.x / kDesignSize.x, screen.y / kDesignSize.y);
}

// Refills placements_ in place, so Placement pointers and references taken from an earlier layout
// must not be kept across this call.
const std::vector<Placement>& UiSystem::Layout() {
  if (Engine::Exists() && Engine::Get().scene()) {
    state_->layout.Run(*Engine::Get().scene(), screenSize(), placements_);
  } else {
    placements_.clear();
  }
  return placements_;
}

void UiSystem::BeginFrame() {
  Layout();
  // Real time, so meshes keep spinning when game time is slowed or stopped. The fmod below keeps
  // the angle small, where a float is still precise: 350 + 22.5 becomes 12.5.
  const float dt = Engine::Exists() ? Engine::time().unscaledDeltaTime : 0.0f;
  for (const Placement& p : placements_) {
    if (auto* mesh = dynamic_cast<UiMesh*>(p.widget))
      mesh->spinAngle = std::fmod(mesh->spinAngle + mesh->spinSpeed * dt, 360.0f);
  }
  Dispatch();
}

GameObject* UiSystem::HitTest(glm::vec2 pixels) const {
  const auto& hit = state_->layout.hitToScreen();
  // Placements are in draw order, so walking backwards meets the topmost widget first. The test
  // comes before the decrement, so an empty list ends at once without the unsigned index wrapping.
  for (size_t i = placements_.size(); i-- > 0;) {
    const Placement& p = placements_[i];
    if (!Contains(p.clip, pixels) || !TakesPresses(*p.widget)) continue;
    // The hit matrix, not p.toScreen: a button that shrinks while held must not slip out from
    // under the pointer.
    const glm::mat3& m = hit[i];
    // A widget scaled to nothing has no inverse. The determinant goes with the square of a uniform
    // scale, so the limit is reached at about 1e-6.
    if (std::abs(glm::determinant(m)) < 1e-12f) continue;
    const glm::vec2 local(glm::inverse(m) * glm::vec3(pixels, 1.0f));
    if (local.x >= p.min.x && local.y >= p.min.y && local.x <= p.max.x && local.y <= p.max.y)
      return &p.widget->gameObject();
  }
  return nullptr;
}

void UiSystem::Dispatch() {
  if (!Input::Exists()) return;
  Input& input = Input::Get();
  const glm::vec2 at(input.pointerPosition());
  State& st = *state_;
  // Input latches a frame's events: a press and its release may both be in one frame, and so may
  // the release of one press and the next press (then the pointer is held again).
  if (input.GetPointerDown()) {
    if (st.pressing) Release(at);
    Press(at);
  }
  if (st.pressing && glm::length(at - st.downAt) > kClickSlop * canvasScale()) st.movedFar = true;
  // When a release and a new press share the frame, the pointer is held again and the press just
  // made must live on. A tap wholly inside one frame has the pointer up, so it is pressed and
  // released in this same call.
  if (st.pressing && input.GetPointerUp() && !input.GetPointer()) Release(at);
}

void UiSystem::Press(glm::vec2 at) {
  State& st = *state_;
  GameObject* o = HitTest(at);
  if (!o) return;
  // Claimed only once a widget has taken the press; one that hits nothing returns above and stays
  // unclaimed.
  Input::Get().ClaimPointer();
  st.pressing = true;
  st.pressed = o;
  st.downAt = at;
  st.movedFar = false;
  const Button* button = o->GetComponent<Button>();
  // The press is still recorded and claimed when blocked, so it does not reach anything
  // underneath; Release then drops it without telling anyone.
  st.blocked = button && button->enabled() && !button->interactable;
  st.receivers.clear();
  if (st.blocked) return;
  for (const auto& c : o->components()) {
    // Collected first and called afterwards, because OnPress may add or remove components and so
    // upset this loop.
    if (c->enabled() && dynamic_cast<PressReceiver*>(c.get())) st.receivers.emplace_back(c.get());
  }
  // By Ref: a receiver may take its object away.
  for (size_t i = 0; i < st.receivers.size(); ++i) {
    if (auto* r = dynamic_cast<PressReceiver*>(st.receivers[i].get())) r->OnPress(true);
  }
}

void UiSystem::Release(glm::vec2 at) {
  State& st = *state_;
  st.pressing = false;
  GameObject* o = st.pressed.get();
  st.pressed.reset();
  // The object may have been destroyed while held; then there is nobody left to tell.
  if (!o || st.blocked) return;
  // Decided on this frame's layout, before any receiver can change it.
  const bool click = !st.movedFar && HitTest(at) == o;
  st.clicked.clear();
  if (click) {
    // Gathered before any OnPress(false) runs, so the listeners are those present at the moment of
    // release.
    for (const auto& c : o->components()) {
      if (!c->enabled()) continue;
      auto* sound = dynamic_cast<ClickSound*>(c.get());
      if ((sound && sound->trigger == SoundTrigger::OnClick) || dynamic_cast<Button*>(c.get()))
        st.clicked.emplace_back(c.get());
    }
  }
  for (size_t i = 0; i < st.receivers.size(); ++i) {
    if (auto* r = dynamic_cast<PressReceiver*>(st.receivers[i].get())) r->OnPress(false);
  }
  st.receivers.clear();
  // The sounds first, then the buttons, whose handlers may switch screens.
  for (size_t i = 0; i < st.clicked.size(); ++i) {
    if (auto* sound = dynamic_cast<ClickSound*>(st.clicked[i].get())) sound->OnClicked();
  }
  for (size_t i = 0; i < st.clicked.size(); ++i) {
    if (auto* button = dynamic_cast<Button*>(st.clicked[i].get())) button->Click();
  }
  st.clicked.clear();
}

// The pointer leads into placements_ and is good until the next layout.
const Placement* UiSystem::PlacementOf(const GameObject& object) const {
  for (const Placement& p : placements_) {
    if (&p.widget->gameObject() == &object) return &p;
  }
  return nullptr;
}

std::optional<glm::vec2> UiSystem::ScreenCentreOf(const GameObject& object) const {
  const Placement* p = PlacementOf(object);
  if (!p) return std::nullopt;
  return glm::vec2(p->toScreen * glm::vec3((p->min + p->max) * 0.5f, 1.0f));
}

std::optional<glm::vec2> UiSystem::ScreenToWidget(const GameObject& object, glm::vec2 screen) const {
  const Placement* p = PlacementOf(object);
  if (!p || std::abs(glm::determinant(p->toScreen)) < 1e-12f) return std::nullopt;
  return glm::vec2(glm::inverse(p->toScreen) * glm::vec3(screen, 1.0f));
}

// `seen` runs on across all roots and is raised only by a matching button, as && stops earlier for
// others. With index 1 the first match compares 0 and the second compares 1, which is the one
// found.
std::optional<glm::vec2> UiSystem::LocateHandler(std::string_view handler, int index) {
  Layout();
  Scene* scene = Engine::Exists() ? Engine::Get().scene() : nullptr;
  if (!scene || index < 0) return std::nullopt;
  const Button* found = nullptr;
  int seen = 0;
  for (const auto& root : scene->roots()) {
    root->Walk(false, [&](const GameObject& o) {
      for (const auto& c : o.components()) {
        const auto* b = dynamic_cast<const Button*>(c.get());
        if (b && b->enabled() && b->onClick == handler && seen++ == index) {
          found = b;
          return false;
        }
      }
      return true;
    });
    if (found) break;
  }
  if (!found) return std::nullopt;
  const auto& hit = state_->layout.hitToScreen();
  for (size_t i = 0; i < placements_.size(); ++i) {
    const Placement& p = placements_[i];
    if (&p.widget->gameObject() != &found->gameObject()) continue;
    // Uses the hit matrix, as HitTest does, so a tap at the answer lands on the widget at rest
    // even while an effect moves its picture.
    const glm::vec2 centre(hit[i] * glm::vec3((p.min + p.max) * 0.5f, 1.0f));
    return centre / screenSize();
  }
  return std::nullopt;
}

}  // namespace engine
