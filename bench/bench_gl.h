#pragma once
// What the window benchmarks share: the video driver they draw through and a 1280x720
// window without vsync with its renderer, so every figure is taken the same way.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace bench {

// The display's driver when there is a display, else SDL's off-screen one, so a run without
// a display still measures; an SDL_VIDEODRIVER already set wins.
inline void choose_video_driver() {
  const char* display = std::getenv("DISPLAY");
  if (!std::getenv("SDL_VIDEODRIVER"))
    setenv("SDL_VIDEODRIVER", display && *display ? "x11" : "offscreen", 1);
}

struct Gl {
  std::unique_ptr<eng::Window> window;
  std::unique_ptr<eng::Renderer> renderer;
  explicit operator bool() const { return renderer != nullptr; }
};

// Opens the window and its renderer; on failure says why on stderr under name and returns
// an empty Gl.
inline Gl open_gl(const char* name) {
  choose_video_driver();
  Gl gl;
  std::string error;
  gl.window = eng::Window::open({.width = 1280, .height = 720, .resizable = false, .vsync = false}, error);
  if (gl.window) gl.renderer = eng::Renderer::create(error);
  if (!gl.renderer) std::fprintf(stderr, "%s: %s\n", name, error.c_str());
  return gl;
}

}  // namespace bench
