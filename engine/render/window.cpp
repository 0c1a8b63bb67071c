/*
 * Opens an SDL window with an OpenGL ES 3 context, turns SDL's events into pointer input and
 * window events, and presents, waits and tells the time. Open has to succeed before events are
 * pumped; Close undoes it and also runs from the destructor. UpdateSize keeps the window's size in
 * SDL's units beside its size in pixels, and pointer positions are converted with both. Positions
 * reach Input in drawable pixels with y pointing up, whether they come from a mouse or a finger.
 */
#include "engine/render/window.h"

#include "engine/core/platform.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <csignal>

namespace engine {
namespace {

// A hang-up (the terminal that started the game closed, or a session manager's request) ends the
// run as a termination does: SDL turns SIGINT and SIGTERM into a quit, and this flag does the same
// for SIGHUP, so the run saves, dumps its state and exits 0 instead of dying with status 129.
volatile std::sig_atomic_t g_hangUp = 0;

// Only sets a flag, as little else is allowed in a signal handler; PumpEvents reads it. Nothing
// clears it, so every later pump reports quit as well.
extern "C" void NoteHangUp(int) { g_hangUp = 1; }

void CatchHangUp() {
  struct sigaction action {};
  action.sa_handler = NoteHangUp;
  sigemptyset(&action.sa_mask);
  // System calls that the signal interrupts are resumed where possible instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

Window::~Window() { Close(); }

bool Window::Open(const WindowOptions& options, std::string* error) {
  // The last argument keeps a driver already chosen in the environment. It must be set before the
  // video system starts, which is when SDL reads it.
  if (options.offscreen) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  CatchHangUp();
  // Keeps SDL from making mouse events out of touches and touches out of mouse events; otherwise
  // one press would arrive twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  // Context attributes take effect only if set before the window is created.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  // The frame is drawn in buffers of the renderer's own and only its colour is copied to the
  // window: the window needs no depth buffer (a screen's worth of memory).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) {
    if (error) *error = std::string("cannot open the window: ") + SDL_GetError();
    // Close stops the subsystems only when there is a window, so here they are stopped directly.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    if (error) *error = std::string("cannot create an OpenGL ES 3 context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);
  // The viewport below needs the drawable's size, which can differ from the requested one on a
  // high-density screen.
  UpdateSize();
  glViewport(0, 0, drawableW_, drawableH_);
  glClearColor(options.background.r, options.background.g, options.background.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Shows the background colour at once, so the window has a defined picture before the first
  // frame is drawn.
  SDL_GL_SwapWindow(window_);
  return true;
}

// The context goes before the window it was made for. The pointers are cleared, so a second call,
// such as the destructor's after a failed Open, does nothing.
void Window::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  window_ = nullptr;
}

void Window::UpdateSize() {
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
  // Without a usable drawable size, a pixel counts as one window unit.
  if (drawableW_ <= 0 || drawableH_ <= 0) {
    drawableW_ = windowW_;
    drawableH_ = windowH_;
  }
}

// Scales from window units to pixels and flips y, as SDL counts down from the top. In an 800 by
// 600 window with a 1600 by 1200 drawable, (100, 50) becomes (200, 1100). A window size of zero
// scales by one instead of dividing by it.
glm::vec2 Window::ToPixels(float x, float y) const {
  const float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / static_cast<float>(windowW_) : 1.0f;
  const float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / static_cast<float>(windowH_) : 1.0f;
  return {x * sx, static_cast<float>(drawableH_) - y * sy};
}

// Empties SDL's queue. Pointer events go to Input in the order they came, the rest is gathered
// into flags, so several events of one kind in a pump are reported once.
WindowEvents Window::PumpEvents(Input& input) {
  WindowEvents out;
  if (g_hangUp) out.quit = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        // Several events can announce the same change, so inBackground_ lets only the first one
        // report it.
        if (!inBackground_) out.wentToBackground = true;
        inBackground_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (inBackground_) out.cameToForeground = true;
        inBackground_ = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          if (!inBackground_) out.wentToBackground = true;
          inBackground_ = true;
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          if (inBackground_) out.cameToForeground = true;
          inBackground_ = false;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          // Done at once, so that pointer events later in the same queue are converted with the
          // new size.
          UpdateSize();
          out.resized = true;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          out.exposed = true;
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) out.profileKey = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          input.PointerDown(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          input.PointerUp(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          input.PointerMove(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        }
        break;
      case SDL_FINGERDOWN:
        // Follows one finger at a time, negative meaning none: further fingers are ignored until
        // the first one lifts.
        if (finger_ < 0) {
          finger_ = static_cast<long long>(e.tfinger.fingerId);
          // SDL gives finger positions as fractions from the top left, so they scale by the
          // drawable directly: (0.25, 0.1) on 1600 by 1200 becomes (400, 1080).
          input.PointerDown(
              {e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)});
        }
        break;
      case SDL_FINGERMOTION:
        if (static_cast<long long>(e.tfinger.fingerId) == finger_) {
          input.PointerMove(
              {e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)});
        }
        break;
      case SDL_FINGERUP:
        if (static_cast<long long>(e.tfinger.fingerId) == finger_) {
          input.PointerUp(
              {e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)});
          finger_ = -1;
        }
        break;
      default:
        break;
    }
  }
  input.SetScreenSize(drawableW_, drawableH_);
  return out;
}

// A page must hand control back to the browser between two frames: there the browser paces them
// and neither waits.
void Window::WaitForEvent(double s) {
  if (s <= 0 || platform::kCalledEachFrame) return;
  // With a null event SDL leaves what arrived in the queue for PumpEvents. Waits under a
  // millisecond would truncate to 0 and not wait at all, so they are raised to 1.
  SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(s * 1000.0)));
}

void Window::Present() {
  if (window_) SDL_GL_SwapWindow(window_);
}

// Seconds from an arbitrary start: only differences between two calls mean anything.
double Window::Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void Window::SleepSeconds(double s) {
  // Whole milliseconds, rounded down: 0.0165 asks for 16.
  if (s > 0 && !platform::kCalledEachFrame) SDL_Delay(static_cast<Uint32>(s * 1000.0));
}

}  // namespace engine
