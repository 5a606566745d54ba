/*
 * Empties SDL's queue in one call, passing events on to the input devices and gathering the
 * window's own news into a WindowEvents. A press claimed through take_press is dropped before
 * anything else sees it. Other events are first checked for quitting, focus, typing and dragging,
 * then handed to devices.
 */
#include "engine/sdl/events.h"

#include <SDL.h>

#include <algorithm>

namespace eng {
namespace {

// The printed character of a key, or 0: SDL's keycodes of printable keys are their
// characters; the keypad's plus and minus print as the main keys' do.
char typed_char(SDL_Keycode k) {
  if (k == SDLK_KP_PLUS) return '+';
  if (k == SDLK_KP_MINUS) return '-';
  // Keys without a character, such as the arrows, have keycodes far above this range and give 0.
  return k > 0 && k < 0x7f ? static_cast<char>(k) : '\0';
}

void window_event(const SDL_Event& e, Input& input, WindowEvents& out) {
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.focus_lost = true;
      input.release_all();  // keys let go elsewhere never come back up here
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.quit = true;
      break;
    default:
      break;
  }
}

bool is_press(const SDL_Event& e) {
  // Repeats do not count, so a key held from earlier cannot use up take_press.
  return (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_MOUSEBUTTONDOWN ||
         e.type == SDL_FINGERDOWN || e.type == SDL_CONTROLLERBUTTONDOWN;
}

}  // namespace

WindowEvents poll_events(Window& window, SdlInput& devices, Input& input, bool* take_press) {
  // At least 1, so that a window reporting no size does not divide by zero. 1600 pixels over 800
  // points give a scale of 2.
  const int points_w = std::max(window.point_width(), 1), points_h = std::max(window.point_height(), 1);
  devices.set_pixel_scale(static_cast<float>(window.width()) / static_cast<float>(points_w),
                          static_cast<float>(window.height()) / static_cast<float>(points_h));
  devices.set_drawable_size(window.width(), window.height());
  WindowEvents out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    out.any = true;
    if (take_press && *take_press && is_press(e)) {
      *take_press = false;
      out.press_taken = true;
      continue;
    }
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_WINDOWEVENT:
        window_event(e, input, out);
        break;
      case SDL_KEYDOWN:
        // Leaves only the switch: the repeat still reaches devices.handle below.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11) window.set_fullscreen(!window.fullscreen());
        if (const char c = typed_char(e.key.keysym.sym)) out.typed += c;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK))
          out.drag += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
        break;
      default:
        break;
    }
    devices.handle(e, input);
  }
  return out;
}

}  // namespace eng
