// A native alert: a title, a message and one button. On the desktop it is SDL's message box, which
// blocks until the player presses the button; headless runs only log it. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {

// True when the alert was shown (headless: logged).
bool ShowDialog(const std::string& title, const std::string& message, const std::string& button);

// Headless: log only, never open a window. Off by default.
void SetDialogHeadless(bool headless);

// Replaces the message box until the next call (tests); an empty function restores SDL's.
using DialogPresenter =
    std::function<bool(const std::string& title, const std::string& message, const std::string& button)>;
void SetDialogPresenter(DialogPresenter presenter);

}  // namespace engine
