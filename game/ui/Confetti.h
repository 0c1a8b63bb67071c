// Confetti: a short burst of small coloured quads that fly up from a widget, flutter down with a
// little spin and fade (three stars on the end panel). One burst per Burst call, on real time, as
// the end panel's moments are. Its pieces are made once and hidden between bursts; with none in
// the air it does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <vector>

namespace pinflick {

class Confetti : public engine::Component {
 public:
  // Set in the scene. The object carries a Widget over the area the pieces may fly in.
  engine::Ref<engine::GameObject> origin;  // the widget they burst from
  int count = 44;
  std::vector<engine::Color> colors{{1, 1, 1, 1}};
  glm::vec2 pieceSize{12.0f, 20.0f};  // canvas units
  float speed = 950.0f;               // canvas units a second, the fastest piece's start
  float gravity = 1700.0f;            // canvas units a second squared
  float drag = 1.6f;                  // a second, as a fraction of the velocity
  float lifetime = 1.7f;              // s, the longest-lived piece
  float fadeTime = 0.45f;             // s at the end of each piece's life

  // The pieces leave `origin` after `delay` seconds; a burst still in the air starts over.
  void Burst(float delay);
  bool bursting() const { return active_; }
  // How many pieces are in the air now.
  int piecesShown() const;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Piece {
    engine::Ref<engine::GameObject> object;
    glm::vec2 position{0.0f}, velocity{0.0f};
    float angle = 0.0f, spin = 0.0f;           // degrees, degrees a second
    float flutter = 0.0f, flutterRate = 0.0f;  // the face turning to and from the player
    float life = 1.0f;
  };

  bool Launch();
  void Step(Piece& piece, float dt) const;
  void Stop();

  std::vector<Piece> pieces_;
  bool active_ = false;
  bool launched_ = false;
  float clock_ = 0.0f;  // s since the burst left (negative while it waits)
  unsigned bursts_ = 0;
};

void RegisterConfetti();

}  // namespace pinflick
