#pragma once
// Input from SDL2: keyboard keys, the mouse and touch as a pointer, game controllers
// (plugged in or out while the game runs) and an accelerometer for tilt where the platform
// has one. Every device feeds the same Input at once; none locks out another, and a device
// at rest contributes nothing, so no input means coasting.
#include <memory>
#include <vector>

#include "engine/input/input.h"

union SDL_Event;

namespace eng {

// The driving controls the scene has chosen (the player vehicle's input mode).
enum class DriveMode { Buttons, SteeringWheel, Tilt };

// SDL game controller axes and buttons as the game reads them. Exposed for tests.
struct PadState {
  float left_x = 0;         // -1..1
  float trigger_left = 0;   // 0..1
  float trigger_right = 0;  // 0..1
  bool handbrake = false;
};
// Driving axes of one pad: a dead zone on the stick (worn sticks rest off centre), the right
// trigger for throttle, the left one for brake and reverse.
DriveAxes pad_axes(const PadState& pad);

class SdlInput {
 public:
  // Starts SDL's game controller and sensor subsystems and opens what is plugged in.
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // The window's drawable size over its size in screen points (high-DPI), for pointer
  // positions in drawable pixels.
  void set_pixel_scale(float x, float y) {
    scale_x_ = x;
    scale_y_ = y;
  }
  // The drawable size, for touch positions (SDL gives them as fractions of the window).
  void set_drawable_size(int width, int height) {
    drawable_w_ = width;
    drawable_h_ = height;
  }
  // Handles one event into input as keys, menu commands, pointer actions or pad state;
  // returns whether it was an input event.
  bool handle(const SDL_Event& event, Input& input);
  // After a frame's events: the analogue axes from pads, the dragged wheel and tilt.
  void finish_frame(Input& input);

  // The scene's driving mode; choosing tilt takes the current tilt as its neutral point.
  void set_drive_mode(DriveMode mode);
  // Where the on-screen wheel drag started (a pointer press that did not hit a control).
  void begin_wheel_drag(Vec2 at, float window_width);
  void move_wheel_drag(Vec2 at);
  void end_wheel_drag();
  bool wheel_dragging() const;

  int gamepad_count() const;
  bool has_tilt() const;

 private:
  struct Impl;
  void key(const SDL_Event& event, Input& input);
  void mouse(const SDL_Event& event, Input& input);
  void finger(const SDL_Event& event, Input& input);
  void pad_axis(const SDL_Event& event);
  void pad_button(const SDL_Event& event, Input& input);
  void sensor(const SDL_Event& event);
  std::unique_ptr<Impl> impl_;
  float scale_x_ = 1, scale_y_ = 1;
  int drawable_w_ = 1280, drawable_h_ = 720;
};

// The engine key of an SDL keycode; Key::Unknown for keys the game does not use.
Key key_from_sdl(int sdl_keycode);

}  // namespace eng
