/*
 * Joins the text and the picture's path and writes them to the clipboard, through the replacement
 * writer if one is set and SDL otherwise. The settings are one function-local static that the two
 * setters change.
 */
#include "engine/device/share.h"

#include "engine/core/log.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_error.h>

namespace engine {
namespace {

struct ShareSettings {
  bool headless = false;
  ClipboardWriter writer;
};

ShareSettings& Settings() {
  static ShareSettings settings;
  return settings;
}

bool WriteClipboard(const std::string& text) {
  // A replacement's refusal is returned without a warning, as SDL_GetError() describes SDL's
  // failures only.
  if (const ClipboardWriter& writer = Settings().writer) return writer(text);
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
  // Headless short-circuits the write, so a replacement writer is not called either.
  const bool copied = headless || WriteClipboard(ShareClipboardText(text, picturePath));
  log::Info("Share{}: \"{}\" with picture \"{}\"", headless ? " (headless)" : copied ? " (on the clipboard)" : "",
            text, picturePath);
  return copied;
}

void SetShareHeadless(bool headless) { Settings().headless = headless; }

void SetClipboardWriter(ClipboardWriter writer) { Settings().writer = std::move(writer); }

}  // namespace engine
