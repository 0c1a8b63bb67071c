#include "engine/input/input.h"

#include <stdexcept>

namespace engine {
namespace {
Input* g_input = nullptr;
}

Input::Input() { g_input = this; }

Input::~Input() {
  if (g_input == this) g_input = nullptr;
}

Input& Input::Get() {
  if (!g_input) throw std::logic_error("no input system is running");
  return *g_input;
}

bool Input::Exists() { return g_input != nullptr; }

void Input::SetScreenSize(int width, int height) {
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
}

void Input::PointerDown(glm::vec2 pixels) { queue_.push_back({Kind::Down, pixels}); }
void Input::PointerMove(glm::vec2 pixels) { queue_.push_back({Kind::Move, pixels}); }
void Input::PointerUp(glm::vec2 pixels) { queue_.push_back({Kind::Up, pixels}); }

void Input::BeginFrame() {
  downThisFrame_ = false;
  upThisFrame_ = false;
  for (const Event& e : queue_) {
    position_ = e.at;
    switch (e.kind) {
      case Kind::Down:
        if (!held_) {
          downThisFrame_ = true;
          pressedAt_ = e.at;
          ++presses_;
        }
        held_ = true;
        break;
      case Kind::Up:
        if (held_) upThisFrame_ = true;
        held_ = false;
        break;
      case Kind::Move:
        break;
    }
  }
  queue_.clear();
  // A claim lasts for one press: a new press starts unclaimed, and so does a frame after release.
  if (downThisFrame_ || (!held_ && !upThisFrame_)) claimed_ = false;
}

}  // namespace engine
