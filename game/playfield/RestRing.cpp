/*
 * Shows a shrinking ring round the ball while it lies still, and hides it otherwise. Update notes
 * when the wait began and turns the share of it that has passed into a size; Place then converts
 * the ball's position and width into widget units. When either finds nothing to show, Hide also
 * forgets the wait, so the next one starts afresh.
 */
#include "game/playfield/RestRing.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/data/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/ScreenPoint.h"

#include <algorithm>
#include <optional>

namespace pinflick {

void RestRing::Update() {
  const FlickControl* flick = FlickControl::mInstance.get();
  const BowlingBall* ball = flick ? flick->GetBowlingBall() : nullptr;
  if (!ball || ball->isOutScreen || !ball->IsStill()) {
    Hide();
    return;
  }
  const float now = static_cast<float>(engine::Engine::time().time);
  // Only the first still frame sets the start; later ones measure from it.
  if (!waiting_) {
    waiting_ = true;
    from_ = now;
  }
  // The floor keeps the division below from a zero or negative wait.
  const float wait = std::max(ball->SpentAtIfStill() - from_, 1e-3f);
  const float k = engine::Ease(engine::TweenCurve::EaseIn, (now - from_) / wait);
  // With the default sizes, a k of 0.25 gives 3.2 - 1.9 * 0.25 = 2.725 ball widths.
  if (!Place(startSize + (endSize - startSize) * k)) {
    Hide();
    return;
  }
  if (auto* w = ring->GetComponent<engine::Widget>())
    w->alpha = std::clamp((now - from_) / std::max(fadeIn, 1e-3f), 0.0f, 1.0f);
  // Switched on last, so the ring does not appear with the place or size of an earlier wait.
  ring->SetActive(true);
}

// Uses FlickControl and its ball without a test, so it may be called only after Update has checked
// both.
bool RestRing::Place(float size) {
  const BowlingBall* ball = FlickControl::mInstance->GetBowlingBall();
  if (!ring || !camera || !engine::UiSystem::Exists()) return false;
  const engine::UiSystem& ui = engine::UiSystem::Get();
  const glm::vec2 screen = ui.screenSize();
  const float radius = ball->Radius() > 0.0f ? ball->Radius() : 0.5f;
  const glm::vec3 centre = ball->transform().position();
  // A point one radius to the camera's right shows the ball's drawn half width. ScreenPointOf uses
  // CameraManager's game camera, so `camera` must be that same one.
  const glm::vec3 side = camera->transform().right();
  const auto c = ScreenPointOf(centre, screen);
  const auto e = ScreenPointOf(centre + side * radius, screen);
  const auto at = c ? ui.ScreenToWidget(gameObject(), *c) : std::nullopt;
  const auto edge = e ? ui.ScreenToWidget(gameObject(), *e) : std::nullopt;
  auto* w = ring->GetComponent<engine::Widget>();
  if (!at || !edge || !w) return false;
  ring->transform().SetLocalPosition(glm::vec3(*at, 0.0f));
  // If centre and edge lie 40 units apart, a size of 1.3 makes the ring 104 across.
  w->size = glm::vec2(2.0f * glm::distance(*at, *edge) * size);
  return true;
}

void RestRing::Hide() {
  waiting_ = false;
  if (ring && ring->activeSelf()) ring->SetActive(false);
}

// Update no longer runs once this is disabled, so the ring has to be taken away here.
void RestRing::OnDisable() { Hide(); }

void RegisterRestRing() {
  engine::TypeRegistry::Get()
      .Register<RestRing>("RestRing")
      .Field("ring", &RestRing::ring)
      .Field("camera", &RestRing::camera)
      .Field("startSize", &RestRing::startSize)
      .Field("endSize", &RestRing::endSize)
      .Field("fadeIn", &RestRing::fadeIn);
}

}  // namespace pinflick
