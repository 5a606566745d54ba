#include "engine/sdl/sdl_application.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/platform/application.h"

namespace eng {

bool sdl_open_url(const std::string& url) {
  const char* path = std::getenv("PATH");
  if (!program_on_path("xdg-open", path ? path : "")) return false;
  return SDL_OpenURL(url.c_str()) == 0;
}

std::filesystem::path sdl_base_path() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path p(base);
  SDL_free(base);
  return p;
}

}  // namespace eng
