#include "engine/core/platform.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <chrono>
#include <thread>
#endif

#include <utility>

namespace engine::platform {

#if defined(__EMSCRIPTEN__)

void RunEachFrame(std::function<bool()> frame) {
  // Kept until the last frame has run: the page calls it long after this returns.
  auto* held = new std::function<bool()>(std::move(frame));
  emscripten_set_main_loop_arg(
      [](void* data) {
        auto* f = static_cast<std::function<bool()>*>(data);
        if ((*f)()) return;
        emscripten_cancel_main_loop();
        delete f;
      },
      held, 0, 0);
}

void PersistFiles() {
  // The page's script (app/web/pre.js) writes the player's folder back to the browser's storage.
  EM_ASM({
    if (Module.pinflickPersist) Module.pinflickPersist();
  });
}

void RunLater(double seconds, void (*task)(void*), void* data) {
  emscripten_async_call(task, data, static_cast<int>(seconds * 1000.0));
}

#else

void RunEachFrame(std::function<bool()> frame) {
  while (frame()) {}
}

void PersistFiles() {}

void RunLater(double seconds, void (*task)(void*), void* data) {
  std::thread([seconds, task, data] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    task(data);
  }).detach();
}

#endif

}  // namespace engine::platform
