// The components the renderer draws with: the camera, the style's light rig, and particle bursts.
// Meshes and materials are content files of parameters (meshes/*.json, materials/*.json) that the
// renderer turns into geometry and shading when it first meets them.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {

// Looks along its object's forward (+z) axis, up along its +y.
//
// A view is composed for one screen shape; `fitAspect` (width / height, 0: none) is the narrowest
// shape it is composed for. On a narrower screen the vertical field of view widens just enough to
// keep the horizontal one, so that what was in view at the sides stays in view (a tall phone shows
// more above and below instead of cropping the sides); on a wider one it stays as it is.
//
// `minHalfHeightTan` (0: none) asks for at least that much from the middle to the top (the
// tangent of half the vertical field of view) at fitAspect or wider, as `fieldOfView` is given;
// narrower screens widen it the same way. `minHalfWidthTan` (0: none) asks for at least that much
// across: the tangent of half the horizontal field of view. The game sets both from what a level
// holds, so that on any screen shape the level's sides stay in view and what is played at and from
// sits where the interface leaves room for it.
class Camera : public Component {
 public:
  float fieldOfView = 50.0f;  // vertical, degrees, at fitAspect or wider
  float fitAspect = 0.0f;
  float minHalfHeightTan = 0.0f;
  float minHalfWidthTan = 0.0f;
  float nearClip = 0.3f;
  float farClip = 120.0f;

  // The vertical field of view, in degrees, on a screen of this width / height.
  float VerticalFieldOfView(float aspect) const;
  // From world space to clip space, as the camera draws on a screen of this width / height.
  glm::mat4 ViewProjection(float aspect) const;
  // Where `world` shows on a screen of this width / height: x and y as fractions of the screen
  // from its bottom left (inside it from 0 to 1), z the distance in front of the camera along its
  // forward axis (not above 0: behind it, nowhere on the screen).
  glm::vec3 ViewportPoint(const glm::vec3& world, float aspect) const;

  ~Camera() override;
  // The renderer lists it while it is active and enabled.
  void OnEnable() override;
  void OnDisable() override;
  int drawSlot = -1;  // where the renderer lists it; -1: not listed
};

// The sun of a visual style, and the air around it: a directional light along the object's
// forward axis, a sky gradient, ambient light and fog. Its shadows are drawn in a square seen
// along the light, `shadowReach` metres from `shadowCentre` each way: the play area and a margin
// (what casts a shadow outside it casts none).
class DirectionalLight : public Component {
 public:
  Color color{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 1.0f;
  Color ambient{0.45f, 0.48f, 0.55f, 1.0f};
  Color skyTop{0.45f, 0.7f, 1.0f, 1.0f};
  Color skyBottom{0.85f, 0.93f, 1.0f, 1.0f};
  float shadowStrength = 0.55f;  // 0: no shadows, 1: black shadows
  glm::vec3 shadowCentre{0.0f, 0.0f, 1.0f};
  float shadowReach = 17.0f;

  ~DirectionalLight() override;
  // The renderer lists it while it is active and enabled.
  void OnEnable() override;
  void OnDisable() override;
  int drawSlot = -1;  // where the renderer lists it; -1: not listed
};

// A burst of small pieces that fly out, fall and fade: hits, removals, explosions, debris.
class ParticleBurst : public Component {
 public:
  int count = 16;
  float speed = 4.0f;     // m/s, each piece a random fraction of it
  float upward = 0.5f;    // 0: all directions, 1: upward hemisphere only
  float lifetime = 0.8f;  // s
  float size = 0.12f;     // m
  float gravity = 9.81f;
  std::vector<Color> colors{{1, 1, 1, 1}};
  float emissive = 0.3f;

  struct Piece {
    glm::vec3 position;
    glm::vec3 velocity;
    float age;
    float life;
    Color color;
  };
  const std::vector<Piece>& pieces() const { return pieces_; }

  void Start() override;
  void Update() override;

  ~ParticleBurst() override;
  // The renderer lists it while it is active and enabled.
  void OnEnable() override;
  void OnDisable() override;
  int drawSlot = -1;  // where the renderer lists it; -1: not listed

 private:
  std::vector<Piece> pieces_;
};

// Plays a model's animations; game code fires named triggers ("Bow"). Models here are procedural
// and hold still, so a trigger is remembered for whoever shows it (and for checks).
class Animator : public Component {
 public:
  void SetTrigger(const std::string& name) {
    lastTrigger_ = name;
    ++triggers_;
  }
  const std::string& lastTrigger() const { return lastTrigger_; }
  int triggerCount() const { return triggers_; }

 private:
  std::string lastTrigger_;
  int triggers_ = 0;
};

void RegisterRenderTypes();

}  // namespace engine
