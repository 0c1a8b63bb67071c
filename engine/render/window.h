// The game's window: an SDL window with an OpenGL ES 3 context, portrait 540 x 960 by default,
// resizable and HiDPI-aware. Its events feed the primary pointer (the left mouse button or the
// first finger; SDL's mouse events made up from touches are switched off, so a touch counts once)
// and tell the app when it goes to the background and comes back.
//
// With `offscreen` it runs on SDL's offscreen video driver: no display is needed, and the frames
// can still be read back (screenshots, tests).
#pragma once

#include "engine/input/input.h"

#include <glm/glm.hpp>

#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Pinflick";
  bool offscreen = false;
  // What the window shows from the moment it opens until the first frame is drawn (red, green,
  // blue, 0 to 1): the colour of the first screen, so that a start never flashes black.
  glm::vec3 background{0.0f};
};

struct WindowEvents {
  bool quit = false;  // the window closed, or the process was asked to end (SIGINT, SIGTERM, SIGHUP)
  bool wentToBackground = false;
  bool cameToForeground = false;
  bool resized = false;
  bool exposed = false;     // the window's picture must be drawn again (uncovered, restored)
  bool profileKey = false;  // F3 went down: show or hide the frame profile's overlay
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its GL context current. False with a message on failure.
  bool Open(const WindowOptions& options, std::string* error);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Pixel size of what is drawn (larger than the window's size on HiDPI screens).
  int drawableWidth() const { return drawableW_; }
  int drawableHeight() const { return drawableH_; }

  // Handles every waiting event: pointer events go to `input`, in drawable pixels with the
  // origin at the bottom left.
  WindowEvents PumpEvents(Input& input);
  void Present();

  // Seconds on a steady clock, and a sleep, for pacing frames.
  static double Now();
  static void SleepSeconds(double s);
  // Waits at most `s` seconds for an event (input, the window), leaving it for PumpEvents.
  void WaitForEvent(double s);

 private:
  void UpdateSize();
  glm::vec2 ToPixels(float windowX, float windowY) const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int windowW_ = 0, windowH_ = 0;
  int drawableW_ = 0, drawableH_ = 0;
  long long finger_ = -1;  // the finger that is the primary pointer, -1 when none
  bool inBackground_ = false;
};

}  // namespace engine
