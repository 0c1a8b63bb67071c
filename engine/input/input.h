// The primary pointer (the mouse's left button or the first touch) and the screen size.
//
// Whatever feeds the pointer (the window's events, a script) queues them between frames; at the
// start of each frame they are latched, so that during a frame GetPointerDown/GetPointer/
// GetPointerUp and pointerPosition() hold still. Positions are in pixels, x to the right and y up,
// with the origin at the bottom left of the screen.
#pragma once

#include "engine/core/engine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class Input : public EngineSystem {
 public:
  Input();
  ~Input() override;
  static Input& Get();
  static bool Exists();

  void SetScreenSize(int width, int height);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // Feeding, between frames.
  void PointerDown(glm::vec2 pixels);
  void PointerMove(glm::vec2 pixels);
  void PointerUp(glm::vec2 pixels);

  // Reading, during a frame.
  bool GetPointerDown() const { return downThisFrame_; }
  bool GetPointer() const { return held_; }
  bool GetPointerUp() const { return upThisFrame_; }
  glm::vec3 pointerPosition() const { return glm::vec3(position_, 0.0f); }
  // Where the last press went down. On a slow frame a whole quick flick (press, moves, release)
  // can arrive at once: pointerPosition() is then where it ended, this where it began.
  glm::vec3 pressPosition() const { return glm::vec3(pressedAt_, 0.0f); }
  // Presses latched since the input began: what has moved on from the last it saw knows the
  // player touched the screen since.
  uint64_t presses() const { return presses_; }

  // The interface took the current press (a button under the pointer): from the frame it went
  // down until the frame it is released, the play field leaves it alone.
  void ClaimPointer() { claimed_ = true; }
  bool pointerClaimed() const { return claimed_; }

  void BeginFrame() override;

 private:
  enum class Kind { Down, Move, Up };
  struct Event {
    Kind kind;
    glm::vec2 at;
  };

  int width_ = 540;
  int height_ = 960;
  std::vector<Event> queue_;
  glm::vec2 position_{0.0f};
  glm::vec2 pressedAt_{0.0f};
  bool held_ = false;
  bool downThisFrame_ = false;
  bool upThisFrame_ = false;
  bool claimed_ = false;
  uint64_t presses_ = 0;
};

}  // namespace engine
