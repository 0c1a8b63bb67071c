/*
 * Shows a one-button alert by the first route that applies: log only, a replacement presenter, or
 * the platform's own box. The setters write one shared settings object that ShowDialog reads on
 * every call, so a change takes effect from the next alert. The build picks one of two
 * ShowMessageBox versions; both turn a failure into a warning and false.
 */
#include "engine/device/dialog.h"

#include "engine/core/log.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_messagebox.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace engine {
namespace {

struct DialogSettings {
  bool headless = false;
  DialogPresenter presenter;
};

// Built on first use, so a setter called from another file's static initializer still finds it
// constructed.
DialogSettings& Settings() {
  static DialogSettings settings;
  return settings;
}

#if defined(__EMSCRIPTEN__)
// In a page: the page's own dialog (#dialog in app/web/index.html), closed by its button; the game
// goes on meanwhile, as it does beside a phone's dialog.
EM_JS(int, ShowPageDialog, (const char* title, const char* message, const char* button), {
  var box = document.getElementById('dialog');
  if (!box) return 0;
  document.getElementById('dialog-title').textContent = UTF8ToString(title);
  document.getElementById('dialog-text').textContent = UTF8ToString(message);
  var ok = document.getElementById('dialog-ok');
  ok.textContent = UTF8ToString(button);
  ok.onclick = function() { box.style.display = 'none'; };
  box.style.display = 'flex';
  return 1;
});

// Returns once the box is visible, not when it is closed; a second alert before then overwrites
// the first one's text.
bool ShowMessageBox(const std::string& title, const std::string& message, const std::string& button) {
  if (ShowPageDialog(title.c_str(), message.c_str(), button.c_str())) return true;
  log::Warn("Dialog: the page has no dialog to show \"{}\"", title);
  return false;
}
#else
bool ShowMessageBox(const std::string& title, const std::string& message, const std::string& button) {
  SDL_MessageBoxButtonData buttons[1] = {};
  // One button carries both flags, so Return and Escape each dismiss the box.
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
  // SDL returns 0 on success; which button was pressed goes unread, as there is only one.
  if (SDL_ShowMessageBox(&data, &pressed) == 0) return true;
  log::Warn("Dialog: no message box could be shown: {}", SDL_GetError());
  return false;
}
#endif

}  // namespace

bool ShowDialog(const std::string& title, const std::string& message, const std::string& button) {
  const DialogSettings& s = Settings();
  log::Info("Dialog{}: \"{}\" \"{}\" [{}]", s.headless ? " (headless)" : "", title, message, button);
  // Tested before the presenter, so a headless run never calls one, even if set.
  if (s.headless) return true;
  if (s.presenter) return s.presenter(title, message, button);
  return ShowMessageBox(title, message, button);
}

void SetDialogHeadless(bool headless) { Settings().headless = headless; }

void SetDialogPresenter(DialogPresenter presenter) { Settings().presenter = std::move(presenter); }

}  // namespace engine
