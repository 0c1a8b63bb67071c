/*
 * Shows a one-button notice through one of three routes, chosen on each call from settings shared
 * by the whole process. Every request is logged first, so headless runs still leave a trace of
 * what would have appeared.
 */
#include "engine/device/dialog.h"

#include "engine/core/log.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_messagebox.h>

namespace engine {
namespace {

struct DialogSettings {
  bool headless = false;
  DialogPresenter presenter;
};

DialogSettings& Settings() {
  static DialogSettings settings;
  return settings;
}

bool ShowMessageBox(const std::string& title, const std::string& message, const std::string& button) {
  SDL_MessageBoxButtonData buttons[1] = {};
  // Both flags sit on the only button, so Enter and Escape each press it.
  buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  buttons[0].buttonid = 0;
  buttons[0].text = button.c_str();
  SDL_MessageBoxData data = {};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = title.c_str();
  data.message = message.c_str();
  data.numbuttons = 1;
  data.buttons = buttons;
  int pressed = -1;
  // Zero means the box was shown; the call returns once it is closed. The pressed id is not looked
  // at, so closing the box without the button also counts as success.
  if (SDL_ShowMessageBox(&data, &pressed) == 0) return true;
  log::Warn("Dialog: no message box could be shown: {}", SDL_GetError());
  return false;
}

}  // namespace

bool ShowDialog(const std::string& title, const std::string& message, const std::string& button) {
  const DialogSettings& s = Settings();
  log::Info("Dialog{}: \"{}\" \"{}\" [{}]", s.headless ? " (headless)" : "", title, message, button);
  // Headless is tested before the presenter, so it wins when both are set.
  if (s.headless) return true;
  if (s.presenter) return s.presenter(title, message, button);
  return ShowMessageBox(title, message, button);
}

void SetDialogHeadless(bool headless) { Settings().headless = headless; }

// An empty presenter brings back the SDL message box.
void SetDialogPresenter(DialogPresenter presenter) { Settings().presenter = std::move(presenter); }

}  // namespace engine
