/*
 * Stateless helpers: a browser build hands web addresses to window.open and never reaches the
 * desktop path, which searches PATH before asking SDL.
 */
#include "engine/sdl/sdl_application.h"

#include <SDL.h>

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/platform/application.h"

namespace eng {

bool sdl_open_url(const std::string& url) {
#ifdef __EMSCRIPTEN__
  // A page opens an address in a new tab; only web addresses, never script.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  // With noopener, window.open returns null even on success, so true means only that the tab was
  // requested.
  return EM_ASM_INT(
             {
               window.open(UTF8ToString($0), '_blank', 'noopener');
               return 1;
             },
             url.c_str()) != 0;
#endif
  const char* path = std::getenv("PATH");
  if (!program_on_path("xdg-open", path ? path : "")) return false;
  return SDL_OpenURL(url.c_str()) == 0;
}

std::filesystem::path sdl_base_path() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path p(base);
  // SDL allocated the string; the path already holds its own copy.
  SDL_free(base);
  return p;
}

}  // namespace eng
