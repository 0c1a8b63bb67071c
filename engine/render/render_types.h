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
class Camera : public Component {
 public:
  float fieldOfView = 50.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 120.0f;
};

// The sun of a visual style, and the air around it: a directional light along the object's
// forward axis, a sky gradient, ambient light and fog.
class DirectionalLight : public Component {
 public:
  Color color{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 1.0f;
  Color ambient{0.45f, 0.48f, 0.55f, 1.0f};
  Color skyTop{0.45f, 0.7f, 1.0f, 1.0f};
  Color skyBottom{0.85f, 0.93f, 1.0f, 1.0f};
  float shadowStrength = 0.55f;  // 0: no shadows, 1: black shadows
};

// A burst of small pieces that fly out, fall and fade: hits, removals, explosions, debris.
class ParticleBurst : public Component {
 public:
  int count = 16;
  float speed = 4.0f;        // m/s, each piece a random fraction of it
  float upward = 0.5f;       // 0: all directions, 1: upward hemisphere only
  float lifetime = 0.8f;     // s
  float size = 0.12f;        // m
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
