#pragma once
// What the window benchmarks share: the video driver they draw through, a 1280x720 window
// without vsync with its renderer, so every figure is taken the same way, and taking turns
// with another build's benchmark (bench/render_ab.sh), so two builds measure in alternating
// blocks of frames under the same load.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/sdl/window.h"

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

// --turns=IN,OUT: two named pipes shared with another process. Before a block of timed
// frames the benchmark waits for a byte on IN, after it hands one on through OUT; without
// the flag both calls do nothing.
class Turns {
 public:
  Turns(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      if (std::strncmp(argv[i], "--turns=", 8) != 0) continue;
      const std::string arg = argv[i] + 8;
      const auto comma = arg.find(',');
      if (comma == std::string::npos) continue;
      // Read-write opens of a pipe do not wait for the other end to open it.
      in_ = ::open(arg.substr(0, comma).c_str(), O_RDWR);
      out_ = ::open(arg.substr(comma + 1).c_str(), O_RDWR);
    }
  }
  ~Turns() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;
  void wait() const {
    char c;
    while (in_ >= 0 && ::read(in_, &c, 1) < 0 && errno == EINTR) {
    }
  }
  void pass() const {
    const char c = 't';
    while (out_ >= 0 && ::write(out_, &c, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int in_ = -1, out_ = -1;
};

}  // namespace bench
