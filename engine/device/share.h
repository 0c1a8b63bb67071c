// Sharing a text and a picture. A phone opens its share sheet; the desktop has none, so the text
// and the picture's path go to the clipboard, ready to paste, and one log line tells what was
// shared. Headless runs (no video subsystem) only log. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Shares `text` with the picture at `picturePath` (a path or a file:// address; empty: none).
// The clipboard receives the text, then a line feed and the path when there is one. True when
// the share went out (headless: always).
bool Share(const std::string& text, const std::string& picturePath);

// Headless: log only, never touch the clipboard. Off by default.
void SetShareHeadless(bool headless);

// What Share puts on the clipboard.
std::string ShareClipboardText(const std::string& text, const std::string& picturePath);

// Replaces the clipboard until the next call (tests); an empty function restores SDL's.
using ClipboardWriter = std::function<bool(const std::string& text)>;
void SetClipboardWriter(ClipboardWriter writer);

}  // namespace engine
