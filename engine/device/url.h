// Opening a web address in the device's browser (the terms of service, the privacy policy).
//
// The platform's opener is SDL's. Runs that must never start a browser (headless runs, tests)
// install their own opener, which may only log the address. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Hands `address` to the opener; true when it took it.
bool OpenUrl(const std::string& address);

// Replaces the opener until the next call; an empty function restores the platform's.
using UrlOpener = std::function<bool(const std::string& address)>;
void SetUrlOpener(UrlOpener opener);

}  // namespace engine
