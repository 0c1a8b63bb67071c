// What differs between the platforms the game runs on (a desktop or a phone's system, a browser's
// page), behind one interface: the rest of the engine asks here and the game never asks at all.
#pragma once

#include <functional>

namespace engine::platform {

// Whether the process may start threads of its own. A page without shared memory cannot: there the
// work a thread would do runs on the main thread (a file read at once, a wait as a timer).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// Whether the platform calls the game once a frame (a browser's page, which must have control back
// between two frames) rather than the game running a loop of its own.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kCalledEachFrame = true;
#else
inline constexpr bool kCalledEachFrame = false;
#endif

// Calls `frame` once a frame until it returns false. Where the game runs its own loop, that is a
// loop here; in a page it returns at once and the browser makes the calls, one an animation frame.
void RunEachFrame(std::function<bool()> frame);

// Makes the files written so far lasting. A desktop's or a phone's file system already keeps them;
// a page's files live in memory and are written back to the browser's storage (the write runs in
// the background, and one asked for meanwhile follows it).
void PersistFiles();

// Runs `task(data)` once `seconds` have passed: on a thread of its own where there are threads,
// else on the main thread between two frames.
void RunLater(double seconds, void (*task)(void*), void* data);

}  // namespace engine::platform
