#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context. Opening fails with a
// reason in words (no display, no GL 3.3) so the app can say so and fall back to headless.
#include <memory>
#include <string>

struct SDL_Window;

namespace eng {

struct WindowDef {
  std::string title = "Drift Missions";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;  // desktop full screen, the window keeps its size for leaving it
  bool resizable = true;
  bool hidden = false;  // off-screen rendering (screenshots, tests)
  // With no display server named and no video driver chosen, draw with SDL's EGL offscreen
  // driver (Mesa needs no display server at all) instead of failing.
  bool offscreen_without_display = false;
  bool vsync = true;
  int msaa_samples = 0;  // multisampled anti-aliasing; 0: none
};

// Why a window cannot be opened here, or empty when one might: no DISPLAY and no
// WAYLAND_DISPLAY (unless SDL_VIDEODRIVER names a driver that needs neither).
std::string missing_display_reason();

class Window {
 public:
  // Initialises SDL's video (and, the first time, events) and opens the window. nullptr
  // with error set when there is no display or no OpenGL 3.3 core context.
  static std::unique_ptr<Window> open(const WindowDef& def, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Size of the GL drawable in pixels (can differ from the window size on high-DPI screens).
  int width() const;
  int height() const;
  // Size of the window in screen points, as pointer positions come (the drawable size over
  // this is the high-DPI pixel scale).
  int point_width() const;
  int point_height() const;
  void swap();
  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // The size of the window when it is not full screen, in screen points.
  void set_size(int width, int height);
  // On: the display's adaptive swap where the driver has one, else plain vsync.
  void set_vsync(bool on);
  void set_title(const std::string& title);
  // The refresh rate of the display the window is on; 0 when it does not say.
  int refresh_rate() const;
  // The SDL window id events carry.
  unsigned id() const;
  SDL_Window* sdl() const { return window_; }
  // SDL's video driver in use ("x11", "wayland", "offscreen", ...).
  std::string video_driver() const;
  // When the display named cannot be reached SDL falls back to drivers that show nothing:
  // true for a window of those that nobody asked for (SDL_VIDEODRIVER unset).
  bool shows_nothing() const;
  // GL_RENDERER string, for the start-up log line.
  const std::string& renderer_name() const { return renderer_name_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  std::string renderer_name_;
};

}  // namespace eng
