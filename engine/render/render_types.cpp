/*
 * Works out how a camera sees the world, simulates the pieces of a particle burst, and ties the
 * drawable components to the renderer's lists. Projection builds up in steps: the field of view
 * for a screen shape feeds the view-projection matrix, which in turn places world points on the
 * screen. A burst fills its pieces once at start, then moves and drops them each update, and the
 * renderer reads what is left. Enabling lists a component, while disabling or destroying it takes
 * it off, so the renderer holds no pointer to a dead one.
 */
#include "engine/render/render_types.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/data/registry.h"
#include "engine/render/renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

float Camera::VerticalFieldOfView(float aspect) const {
  // Written as a negation so that a NaN aspect also returns here, before the divisions below.
  if (!(aspect > 0.0f)) return fieldOfView;
  // tan(horizontal / 2) = tan(vertical / 2) * aspect: the most across that either rule asks for.
  float halfTan = std::max(std::tan(glm::radians(fieldOfView) * 0.5f), minHalfHeightTan);
  // With 50 degrees (half tangent 0.466), fitAspect 0.6 and aspect 0.45, this gives 0.622, about
  // 63.7 degrees.
  if (fitAspect > 0.0f && aspect < fitAspect) halfTan = halfTan * fitAspect / aspect;
  if (minHalfWidthTan > 0.0f) halfTan = std::max(halfTan, minHalfWidthTan / aspect);
  // On very narrow screens the cap wins over the width rules, keeping the angle well short of 180
  // degrees, where a perspective projection breaks down.
  return std::min(glm::degrees(2.0f * std::atan(halfTan)), 150.0f);
}

glm::mat4 Camera::ViewProjection(float aspect) const {
  const Transform& t = transform();
  const glm::vec3 eye = t.position();
  // The game's world is left-handed (+x to the right of a camera looking along +z); GL's view
  // space is right-handed, so the view mirrors x, and triangles turn the other way round.
  const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * glm::lookAt(eye, eye + t.forward(), t.up());
  return glm::perspective(glm::radians(VerticalFieldOfView(aspect)), aspect, nearClip, farClip) * view;
}

glm::vec3 Camera::ViewportPoint(const glm::vec3& world, float aspect) const {
  const float depth = glm::dot(world - transform().position(), transform().forward());
  const glm::vec4 clip = ViewProjection(aspect) * glm::vec4(world, 1.0f);
  // A point level with or behind the eye has no w to divide by, so only its depth is meaningful.
  if (!(clip.w > 0.0f)) return {0.0f, 0.0f, depth};
  return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, depth};
}

void ParticleBurst::Start() {
  Random& r = Engine::random();
  const glm::vec3 origin = transform().position();
  pieces_.clear();
  for (int i = 0; i < count; ++i) {
    glm::vec3 d;
    // Keeping only points inside the unit ball makes directions even, without crowding towards the
    // cube's corners; near-zero vectors are redrawn because they cannot be normalized.
    do {
      d = glm::vec3(r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f));
    } while (glm::dot(d, d) > 1.0f || glm::dot(d, d) < 1e-4f);
    d = glm::normalize(d);
    // A d.y of -0.8 becomes 0 at upward 0.5 and 0.8 at upward 1; upward directions are unchanged.
    d.y = glm::mix(d.y, std::abs(d.y), upward);
    Piece p;
    p.position = origin;
    p.velocity = d * speed * r.Range(0.4f, 1.0f);
    p.age = 0;
    p.life = lifetime * r.Range(0.6f, 1.0f);
    p.color = colors.empty() ? Color{} : colors[static_cast<size_t>(r.Range(0, static_cast<int>(colors.size())))];
    pieces_.push_back(p);
  }
}

void ParticleBurst::Update() {
  const float dt = Engine::time().deltaTime;
  for (auto& p : pieces_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    // Drag: the clamp stops a piece dead on a very long frame instead of reversing it.
    p.velocity *= 1.0f - std::min(1.0f, 1.5f * dt);
    p.position += p.velocity * dt;
    // Bounces off a floor fixed near world height 0, keeping 30% of the speed: -2 m/s becomes 0.6.
    // Rising pieces are left alone.
    if (p.position.y < 0.02f && p.velocity.y < 0) {
      p.position.y = 0.02f;
      p.velocity.y *= -0.3f;
    }
  }
  std::erase_if(pieces_, [](const Piece& p) { return p.age >= p.life; });
}

namespace {

template <class T>
void Shown(T* c) {
  // Without a renderer nothing is recorded; its Adopt finds components that were enabled earlier.
  if (Renderer::Exists()) Renderer::Get().Track(c);
}

template <class T>
void Hidden(T* c) {
  // The slot check makes the destructor's call harmless after OnDisable has already unlisted the
  // component.
  if (c->drawSlot >= 0 && Renderer::Exists()) Renderer::Get().Untrack(c);
}

}  // namespace

Camera::~Camera() { Hidden(this); }
void Camera::OnEnable() { Shown(this); }
void Camera::OnDisable() { Hidden(this); }
DirectionalLight::~DirectionalLight() { Hidden(this); }
void DirectionalLight::OnEnable() { Shown(this); }
void DirectionalLight::OnDisable() { Hidden(this); }
ParticleBurst::~ParticleBurst() { Hidden(this); }
void ParticleBurst::OnEnable() { Shown(this); }
void ParticleBurst::OnDisable() { Hidden(this); }

void RegisterRenderTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("fitAspect", &Camera::fitAspect)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip);
  r.Register<DirectionalLight>("DirectionalLight")
      .Field("color", &DirectionalLight::color)
      .Field("intensity", &DirectionalLight::intensity)
      .Field("ambient", &DirectionalLight::ambient)
      .Field("skyTop", &DirectionalLight::skyTop)
      .Field("skyBottom", &DirectionalLight::skyBottom)
      .Field("shadowStrength", &DirectionalLight::shadowStrength)
      .Field("shadowCentre", &DirectionalLight::shadowCentre)
      .Field("shadowReach", &DirectionalLight::shadowReach);
  r.Register<Animator>("Animator");
  r.Register<ParticleBurst>("ParticleBurst")
      .Field("count", &ParticleBurst::count)
      .Field("speed", &ParticleBurst::speed)
      .Field("upward", &ParticleBurst::upward)
      .Field("lifetime", &ParticleBurst::lifetime)
      .Field("size", &ParticleBurst::size)
      .Field("gravity", &ParticleBurst::gravity)
      .Field("colors", &ParticleBurst::colors)
      .Field("emissive", &ParticleBurst::emissive);
}

}  // namespace engine
