#include "engine/device/url.h"

#include <SDL2/SDL_misc.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace engine {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

#if defined(__EMSCRIPTEN__)
// In a page: a mail address goes to the mail program through the page's own address (the page
// stays); anything else opens in a new tab, unless the browser blocks it, which the log says.
EM_JS(int, OpenPageUrl, (const char* text), {
  var address = UTF8ToString(text);
  if (address.startsWith('mailto:')) {
    window.location.href = address;
    return 1;
  }
  if (window.open(address, '_blank')) return 1;
  console.log('Url: the browser did not open ' + address);
  return 0;
});
#endif

}  // namespace

bool OpenUrl(const std::string& address) {
  if (address.empty()) return false;
  if (const UrlOpener& opener = Opener()) return opener(address);
#if defined(__EMSCRIPTEN__)
  return OpenPageUrl(address.c_str()) != 0;
#endif
  return SDL_OpenURL(address.c_str()) == 0;
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

}  // namespace engine
