/*
 * Runs a fixed pool of coloured quads as one short particle burst. Awake makes the pieces hidden;
 * Burst only sets the clock and enables the component. Update then waits out the delay, has Launch
 * give each piece its start, and moves the pieces with Step until the last one dies and Stop
 * disables the component. One clock serves the whole burst, so a piece carries only its own motion
 * and length of life.
 */
#include "game/ui/Confetti.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/ui/UiSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace pinflick {

namespace {

constexpr float kCone = 70.0f;     // degrees either side of straight up the pieces leave within
constexpr float kJitter = 40.0f;   // canvas units they start apart, either way
constexpr float kSlowest = 0.35f;  // of `speed`, the slowest piece's start
constexpr float kShortest = 0.7f;  // of `lifetime`, the shortest life
constexpr float kThinnest = 0.2f;  // the narrowest a piece looks as it turns edge-on

}  // namespace

void Confetti::Awake() {
  pieces_.resize(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < pieces_.size(); ++i) {
    engine::GameObject* o = scene().CreateObject("Piece" + std::to_string(i), &transform());
    auto* quad = o->AddComponent<engine::Sprite>();
    quad->shape = engine::SpriteShape::Rounded;
    quad->radius = 2.0f;
    quad->size = pieceSize;
    // The colours repeat in order: with three of them, piece 3 gets the first again. An empty list
    // gives white.
    quad->color = colors.empty() ? engine::Color{1, 1, 1, 1} : colors[i % colors.size()];
    o->SetActive(false);
    pieces_[i].object = o;
  }
  SetEnabled(false);
}

void Confetti::Burst(float delay) {
  Stop();
  ++bursts_;
  // Counts up from minus the delay, so zero is the moment the pieces leave; a negative delay
  // counts as none.
  clock_ = -std::max(delay, 0.0f);
  launched_ = false;
  active_ = !pieces_.empty();
  SetEnabled(active_);
}

int Confetti::piecesShown() const {
  int n = 0;
  for (const Piece& p : pieces_) n += p.object && p.object->activeSelf() ? 1 : 0;
  return n;
}

void Confetti::Update() {
  if (!active_) {
    SetEnabled(false);
    return;
  }
  const float dt = engine::Engine::time().unscaledDeltaTime;
  clock_ += dt;
  if (clock_ < 0.0f) return;
  // Tried once per burst: when the origin cannot be placed, the burst is dropped instead of tried
  // again next frame.
  if (!launched_ && !(launched_ = Launch())) {
    Stop();
    return;
  }
  bool any = false;
  for (Piece& p : pieces_) {
    if (!p.object || !p.object->activeSelf()) continue;
    Step(p, dt);
    any = any || p.object->activeSelf();
  }
  if (!any) Stop();
}

bool Confetti::Launch() {
  if (!engine::UiSystem::Exists() || !origin) return false;
  const engine::UiSystem& ui = engine::UiSystem::Get();
  const auto screen = ui.ScreenCentreOf(*origin);
  // The pieces are children of this object, so the start point is needed in its own units.
  const auto at = screen ? ui.ScreenToWidget(gameObject(), *screen) : std::nullopt;
  if (!at) return false;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    // Each piece uses seeds 0 to 8 above its own, and neighbours are 13 apart, so no two draws
    // share one. With 44 pieces a burst spans 567 seeds, less than the 977 to the next burst.
    const uint32_t seed = bursts_ * 977u + static_cast<uint32_t>(i) * 13u;
    const float heading = (ui::Scatter(seed) * 2.0f - 1.0f) * kCone * std::numbers::pi_v<float> / 180.0f;
    // At the default speed of 950 this gives 332.5 to 950 units a second.
    const float pace = speed * (kSlowest + (1.0f - kSlowest) * ui::Scatter(seed + 1u));
    p.position = *at + glm::vec2(ui::Scatter(seed + 2u) * 2.0f - 1.0f, ui::Scatter(seed + 3u) * 2.0f - 1.0f) * kJitter;
    // A heading of 0 is straight up, hence sine for x and cosine for y.
    p.velocity = pace * glm::vec2(std::sin(heading), std::cos(heading));
    p.angle = 360.0f * ui::Scatter(seed + 4u);
    p.spin = (ui::Scatter(seed + 5u) * 2.0f - 1.0f) * 540.0f;
    p.flutter = 2.0f * std::numbers::pi_v<float> * ui::Scatter(seed + 6u);
    p.flutterRate = 6.0f + 8.0f * ui::Scatter(seed + 7u);
    p.life = lifetime * (kShortest + (1.0f - kShortest) * ui::Scatter(seed + 8u));
    p.object->SetActive(true);
    // Zero time moves nothing; it only writes the start pose and alpha to the object.
    Step(p, 0.0f);
  }
  return true;
}

void Confetti::Step(Piece& p, float dt) const {
  if (clock_ >= p.life) {
    p.object->SetActive(false);
    return;
  }
  // The exponential makes the drag independent of the frame rate: two half steps slow a piece as
  // much as one whole step. At 1.6, drag alone leaves about a fifth of the velocity after a
  // second.
  p.velocity *= std::exp(-drag * dt);
  p.velocity.y -= gravity * dt;
  p.position += p.velocity * dt;
  p.angle += p.spin * dt;
  p.flutter += p.flutterRate * dt;
  engine::Transform& t = p.object->transform();
  t.SetLocalPosition(glm::vec3(p.position, 0.0f));
  t.SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, p.angle));
  // Narrowing the width by the cosine imitates a turning face; the lower limit keeps an edge-on
  // piece visible.
  t.SetLocalScale(glm::vec3(kThinnest + (1.0f - kThinnest) * std::abs(std::cos(p.flutter)), 1.0f, 1.0f));
  // Full until fadeTime is left, then linear: with 0.45 s of fade, 0.225 s left gives 0.5. The
  // minimum divisor allows a fadeTime of zero.
  if (auto* w = p.object->GetComponent<engine::Widget>())
    w->alpha = std::clamp((p.life - clock_) / std::max(fadeTime, 1e-3f), 0.0f, 1.0f);
}

void Confetti::Stop() {
  active_ = false;
  for (Piece& p : pieces_) {
    if (p.object) p.object->SetActive(false);
  }
  SetEnabled(false);
}

void Confetti::OnDisable() {
  // Stop clears active_ before it disables the component, so being called back from there does
  // nothing more.
  if (active_) Stop();
}

void RegisterConfetti() {
  engine::TypeRegistry::Get()
      .Register<Confetti>("Confetti")
      .Field("origin", &Confetti::origin)
      .Field("count", &Confetti::count)
      .Field("colors", &Confetti::colors)
      .Field("pieceSize", &Confetti::pieceSize)
      .Field("speed", &Confetti::speed)
      .Field("gravity", &Confetti::gravity)
      .Field("drag", &Confetti::drag)
      .Field("lifetime", &Confetti::lifetime)
      .Field("fadeTime", &Confetti::fadeTime);
}

}  // namespace pinflick
