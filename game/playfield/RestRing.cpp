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

#include <algorithm>
#include <optional>

namespace pinflick {

namespace {

// A world point on the screen (pixels, origin bottom left); nothing behind the camera.
std::optional<glm::vec2> OnScreen(const glm::mat4& toClip, glm::vec3 world, glm::vec2 screen) {
  const glm::vec4 clip = toClip * glm::vec4(world, 1.0f);
  if (clip.w <= 1e-6f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc * 0.5f + 0.5f) * screen;
}

}  // namespace

void RestRing::Update() {
  const FlickControl* flick = FlickControl::mInstance.get();
  const BowlingBall* ball = flick ? flick->GetBowlingBall() : nullptr;
  if (!ball || ball->isOutScreen || !ball->IsStill()) {
    Hide();
    return;
  }
  const float now = static_cast<float>(engine::Engine::time().time);
  if (!waiting_) {
    waiting_ = true;
    from_ = now;
  }
  const float wait = std::max(ball->SpentAtIfStill() - from_, 1e-3f);
  const float k = engine::Ease(engine::TweenCurve::EaseIn, (now - from_) / wait);
  if (!Place(startSize + (endSize - startSize) * k)) {
    Hide();
    return;
  }
  if (auto* w = ring->GetComponent<engine::Widget>()) w->alpha = std::clamp((now - from_) / std::max(fadeIn, 1e-3f), 0.0f, 1.0f);
  ring->SetActive(true);
}

bool RestRing::Place(float size) {
  const BowlingBall* ball = FlickControl::mInstance->GetBowlingBall();
  const engine::Camera* cam = camera ? camera->GetComponent<engine::Camera>() : nullptr;
  if (!ring || !cam || !engine::UiSystem::Exists()) return false;
  const engine::UiSystem& ui = engine::UiSystem::Get();
  const glm::vec2 screen = ui.screenSize();
  const glm::mat4 toClip = cam->ViewProjection(screen.x / std::max(screen.y, 1.0f));
  float radius = 0.5f;
  if (const auto* sphere = ball->gameObject().GetComponent<engine::SphereCollider>()) {
    const glm::vec3 scale = ball->transform().lossyScale();
    radius = sphere->radius * std::max({scale.x, scale.y, scale.z});
  }
  const glm::vec3 centre = ball->transform().position();
  const glm::vec3 side = camera->transform().right();
  const auto c = OnScreen(toClip, centre, screen);
  const auto e = OnScreen(toClip, centre + side * radius, screen);
  const auto at = c ? ui.ScreenToWidget(gameObject(), *c) : std::nullopt;
  const auto edge = e ? ui.ScreenToWidget(gameObject(), *e) : std::nullopt;
  auto* w = ring->GetComponent<engine::Widget>();
  if (!at || !edge || !w) return false;
  ring->transform().SetLocalPosition(glm::vec3(*at, 0.0f));
  w->size = glm::vec2(2.0f * glm::distance(*at, *edge) * size);
  return true;
}

void RestRing::Hide() {
  waiting_ = false;
  if (ring && ring->activeSelf()) ring->SetActive(false);
}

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
