/*
 * Passes an address to the installed opener, or to SDL when there is none, and refuses an empty
 * address before either sees it.
 */
#include "engine/device/url.h"

#include <SDL2/SDL_misc.h>

namespace engine {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

bool OpenUrl(const std::string& address) {
  if (address.empty()) return false;
  if (const UrlOpener& opener = Opener()) return opener(address);
  return SDL_OpenURL(address.c_str()) == 0;
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

}  // namespace engine
