#include "engine/sdl/window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/pixels.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace eng {
namespace {

// The window's icon, drawn like the launcher's: a white steering wheel on an orange tile.
void set_icon(SDL_Window* window) {
  const Pixels tile = make_sprite("rounded"), wheel = make_sprite("wheel");
  std::vector<std::uint8_t> rgba(tile.rgba.size());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const float w = wheel.rgba[i + 3] / 255.f;
    rgba[i] = static_cast<std::uint8_t>(255 * w + 255 * (1 - w));
    rgba[i + 1] = static_cast<std::uint8_t>(255 * w + 106 * (1 - w));
    rgba[i + 2] = static_cast<std::uint8_t>(255 * w + 60 * (1 - w));
    rgba[i + 3] = tile.rgba[i + 3];
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), tile.width, tile.height, 32,
                                                      tile.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
namespace {
// Mesa keeps some allocations for the life of its driver and unloads the driver when the
// last context goes, so leak reports show anonymous frames nobody can act on. Sanitizer
// builds keep the driver's libraries loaded, so the report names them and the suppressions
// below apply (these and the session bus SDL keeps open are the only ones).
void keep_gl_driver_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "dri") || std::strstr(name, "gallium") || std::strstr(name, "mesa") ||
                     std::strstr(name, "LLVM") || std::strstr(name, "glapi")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace
}  // namespace eng

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgallium\n"
         "leak:_dri.so\n"
         "leak:libEGL_mesa\n"
         "leak:libGLX_mesa\n"
         "leak:libLLVM\n"
         "leak:libglapi\n"
         // SDL's session bus connection (screensaver, input methods) lives for the process.
         "leak:libdbus-1\n";
}

namespace eng {
#endif

namespace {

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

std::string missing_display_reason() {
#ifdef __EMSCRIPTEN__
  // A page always has its canvas; under node there is no document to draw in.
  if (EM_ASM_INT({ return typeof document != 'undefined' ? 1 : 0; })) return {};
  return "no page to draw in (a run under node)";
#endif
  if (env_set("SDL_VIDEODRIVER")) return {};
  if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return {};
  return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

std::unique_ptr<Window> Window::open(const WindowDef& def, std::string& error) {
  if (def.offscreen_without_display && !missing_display_reason().empty())
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Only the display servers the session names are tried: probing for Wayland without one
  // prints its own complaints, and an unreachable X display would end in a driver that
  // shows nothing.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!chosen || !*chosen) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "wayland,x11" : "wayland");
    else if (x11 && *x11)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2 is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Multisampling only when the quality level asks for it: it makes software rendering
  // several times slower. An sRGB framebuffer lets the world be lit in linear light.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, def.msaa_samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, def.msaa_samples > 0 ? def.msaa_samples : 0);
#ifndef __EMSCRIPTEN__
  // (A page's canvas has no sRGB framebuffer to ask for: asking fails the context.)
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
#endif

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (def.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                def.height, flags);
  if (!w->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  w->fullscreen_ = def.fullscreen;
  set_icon(w->window_);
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_ && def.msaa_samples > 0) {
    // No multisampled visual: the picture without anti-aliasing beats no picture.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    w->context_ = SDL_GL_CreateContext(w->window_);
  }
  if (!w->context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
#if defined(__SANITIZE_ADDRESS__)
  keep_gl_driver_loaded();
#endif
  // Adaptive vsync when the driver has it, plain vsync otherwise; neither is fatal.
  if (def.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!def.vsync) SDL_GL_SetSwapInterval(0);
  if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) w->renderer_name_ = name;
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
  // One frame in flight at most. Where vsync is not honoured (off-screen, some drivers report
  // it set and ignore it) frames would otherwise queue in the driver faster than a software
  // renderer draws them, lagging the picture behind the input and stalling the close.
  glFinish();
}

void Window::set_fullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

int Window::point_width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::point_height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void Window::set_size(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void Window::set_vsync(bool on) {
  if (!on)
    SDL_GL_SetSwapInterval(0);
  else if (SDL_GL_SetSwapInterval(-1) != 0)
    SDL_GL_SetSwapInterval(1);
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

int Window::refresh_rate() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 0;
}

unsigned Window::id() const { return SDL_GetWindowID(window_); }

std::string Window::video_driver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

bool Window::shows_nothing() const {
  const std::string driver = video_driver();
  return !env_set("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy");
}

}  // namespace eng
