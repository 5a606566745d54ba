#pragma once
// Input from SDL2: keyboard keys, the mouse and touch as a pointer, game controllers
// (plugged in or out while the game runs) and an accelerometer for tilt where the platform
// has one. Every device feeds the same Input at once; none locks out another, and a device
// at rest contributes nothing, so no input means coasting.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"

union SDL_Event;

namespace eng {

// The driving controls the scene has chosen (the player vehicle's input mode).
enum class DriveMode { Buttons, SteeringWheel, Tilt };

// One pad's controls as SDL last reported them: buttons 0 or 1, triggers 0..1, sticks
// -1..1 (right and down positive). Exposed for tests.
struct PadState {
  std::array<float, static_cast<std::size_t>(PadControl::Count)> raw{};
  float& operator[](PadControl c) { return raw[static_cast<std::size_t>(c)]; }
  float operator[](PadControl c) const { return raw[static_cast<std::size_t>(c)]; }
};
// How far a pad pushes an action, 0..1: a stick past the dead zone (worn sticks rest off
// centre), rescaled so a light touch steers lightly; a trigger past its resting noise; a
// button. A stick axis gives the steering actions their own side (left, right), throttle
// the upper half and brake the lower; any other action either half.
float pad_action_value(const PadState& pad, Action action, const Bindings& bindings);
// Driving axes of one pad through the bindings: throttle less brake, right less left.
DriveAxes pad_axes(const PadState& pad, const Bindings& bindings);

// Where SDL's controller mappings come from, in order, later ones overriding: the shipped
// community database, then the player's own file; SDL_GAMECONTROLLERCONFIG last of all.
struct SdlInputDef {
  std::vector<std::filesystem::path> mapping_files;
};

struct Pad;

class SdlInput {
 public:
  // Starts SDL's game controller and sensor subsystems, loads the mappings and opens what is
  // plugged in.
  explicit SdlInput(const SdlInputDef& def = {});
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
  // What loading the mappings did, a line per file ("412 controller mappings from ...",
  // or why a file could not be read); a missing file is left out.
  const std::vector<std::string>& mapping_report() const { return mapping_report_; }

 private:
  struct Impl;
  void key(const SDL_Event& event, Input& input);
  void mouse(const SDL_Event& event, Input& input);
  void finger(const SDL_Event& event, Input& input);
  void pad_axis(const SDL_Event& event, Input& input);
  void pad_button(const SDL_Event& event, Input& input);
  void sensor(const SDL_Event& event);
  void update_held(Pad& pad, Input& input);
  void load_mappings(const SdlInputDef& def);
  std::unique_ptr<Impl> impl_;
  std::vector<std::string> mapping_report_;
  float scale_x_ = 1, scale_y_ = 1;
  int drawable_w_ = 1280, drawable_h_ = 720;
};

// The engine key at an SDL scancode (a physical position); Key::Unknown for keys the game
// does not use.
Key key_from_sdl(int sdl_scancode);

}  // namespace eng
