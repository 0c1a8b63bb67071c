// What the page may ask the game, for tests and tools that drive it from outside: where a button
// is, as a script's `tap` would press it. Built into the browser build only.
#include "engine/ui/ui_system.h"

#include <emscripten.h>

#include <string>

// "X Y", the centre of the N-th active widget bound to `handler` as fractions of the screen from
// its bottom left (a script's places); "" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pinflick_locate(const char* handler, int index) {
  static std::string answer;
  answer.clear();
  if (!engine::UiSystem::Exists()) return answer.c_str();
  if (const auto at = engine::UiSystem::Get().LocateHandler(handler, index)) {
    answer = std::to_string(at->x) + " " + std::to_string(at->y);
  }
  return answer.c_str();
}
