/*
 * Joins a text and a picture path into one string and writes it to the clipboard, through an
 * installed writer if there is one, otherwise through the browser or SDL. Headless mode skips the
 * writing and reports success.
 */
#include "engine/device/share.h"

#include "engine/core/log.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_error.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace engine {
namespace {

struct ShareSettings {
  bool headless = false;
  ClipboardWriter writer;
};

ShareSettings& Settings() {
  // Created at the first call and kept for the rest of the run, so both setters and Share see the
  // same settings.
  static ShareSettings settings;
  return settings;
}

#if defined(__EMSCRIPTEN__)
// In a page: the browser's clipboard, where it offers one (a secure page, a recent browser).
EM_JS(int, WritePageClipboard, (const char* text), {
  if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
  navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) {
    console.log('Share: the clipboard refused the text: ' + e);
  });
  return 1;
});
#endif

bool WriteClipboard(const std::string& text) {
  // An empty std::function tests false, which is how clearing the writer brings the platform's
  // clipboard back.
  if (const ClipboardWriter& writer = Settings().writer) return writer(text);
#if defined(__EMSCRIPTEN__)
  // True here means that the write was started. The browser answers later, so a refusal reaches
  // its console but not Share's result.
  if (WritePageClipboard(text.c_str())) return true;
  log::Info("Share: this browser offers no clipboard to the page");
  return false;
#endif
  if (SDL_SetClipboardText(text.c_str()) == 0) return true;
  log::Warn("Share: the clipboard refused the text: {}", SDL_GetError());
  return false;
}

}  // namespace

std::string ShareClipboardText(const std::string& text, const std::string& picturePath) {
  return picturePath.empty() ? text : text + "\n" + picturePath;
}

bool Share(const std::string& text, const std::string& picturePath) {
  const bool headless = Settings().headless;
  // Headless short-circuits the call, so an installed writer is not run either.
  const bool copied = headless || WriteClipboard(ShareClipboardText(text, picturePath));
  log::Info("Share{}: \"{}\" with picture \"{}\"",
            headless ? " (headless)"
            : copied ? " (on the clipboard)"
                     : "",
            text, picturePath);
  return copied;
}

void SetShareHeadless(bool headless) { Settings().headless = headless; }

void SetClipboardWriter(ClipboardWriter writer) { Settings().writer = std::move(writer); }

}  // namespace engine
