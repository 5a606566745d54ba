#pragma once
// The one place SDL's event queue is read, for the game's frames and a replay's alike.
// Every event goes to the input devices (keys by their place, the pointer, pads, tilt) and
// into the Input handed in; what is the window's own comes back as WindowEvents.
#include <string>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/window.h"

namespace eng {

struct WindowEvents {
  bool any = false;         // an event came: the picture may have changed
  bool quit = false;        // the window was closed, or the desktop session asks the program to end
  bool focus_lost = false;  // the window lost the keyboard: every key of input was let go
  // The characters of keys that went down (not their repeats), as the keyboard's layout
  // prints them: a replay's "+" and "-" are read by what the key says, not where it is.
  std::string typed;
  // How far the mouse moved with a button held, in screen points.
  Vec2 drag{};
  bool press_taken = false;  // the press asked for by take_press was taken
};

// Drains the queue. Before the events, devices learn the window's pixel scale and drawable
// size (pointer positions are drawable pixels). F11 switches full screen on and off.
// With take_press on, the first press (a key, a mouse button, a finger, a pad button) is the
// window's own: it reaches neither the devices nor input, and take_press goes off.
WindowEvents poll_events(Window& window, SdlInput& devices, Input& input, bool* take_press = nullptr);

}  // namespace eng
