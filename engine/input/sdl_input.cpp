/*
 * Turns SDL2 events into calls on Input: keys, menu commands and pointer actions go through at
 * once, while stick, trigger and tilt readings are only stored. Once a frame's events have been
 * handled, finish_frame sums the stored readings with the dragged wheel, clamps the result and
 * hands it over as that frame's analogue axes. It also passes a waiting rumble request on to the
 * pads. The stored state lives in Impl, which owns the controller and sensor handles from opening
 * until unplugging or destruction.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input/input.h"

namespace eng {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr float kTriggerDeadZone = 0.05f;
// Sideways acceleration (m/s^2) from the neutral pose that steers fully: about 24 degrees
// of tilt, comfortable to hold.
constexpr float kFullTilt = 4.0f;
// Fraction of the window width a drag must cover for a full turn of the on-screen wheel.
constexpr float kWheelDragSpan = 0.15f;

// Sint16 reaches -32768, which divides to slightly below -1; the clamp brings it back to exactly
// -1.
float axis(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f); }

// Copying or erasing a Pad does not close its controller, so the vector may move entries freely,
// but whoever removes one must close it first.
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  PadState state;
  // Tracked apart because either button holds the handbrake: letting go of one must not release it
  // while the other is still down.
  bool x_held = false, shoulder_held = false;
};

// The menu command of a pad button; none for the buttons that only drive.
std::optional<UiCommand> pad_command(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return UiCommand::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return UiCommand::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return UiCommand::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return UiCommand::Right;
    case SDL_CONTROLLER_BUTTON_A:
      return UiCommand::Activate;
    case SDL_CONTROLLER_BUTTON_B:
      return UiCommand::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return UiCommand::Pause;
    default:
      return std::nullopt;
  }
}

}  // namespace

DriveAxes pad_axes(const PadState& pad) {
  DriveAxes out;
  // A push of 0.575 steers (0.575 - 0.15) / 0.85 = 0.5, and a full push still reaches 1; at 0.15
  // or less steer stays 0.
  const float x = pad.left_x;
  // Rescaled past the dead zone so a light touch steers lightly rather than jumping.
  if (std::abs(x) > kStickDeadZone)
    out.steer = std::copysign((std::abs(x) - kStickDeadZone) / (1 - kStickDeadZone), x);
  // Unlike the stick, triggers are not rescaled: past the threshold the raw value counts. Pulling
  // both subtracts them, so 0.8 right and 0.3 left give a throttle of 0.5.
  const float rt = pad.trigger_right > kTriggerDeadZone ? pad.trigger_right : 0;
  const float lt = pad.trigger_left > kTriggerDeadZone ? pad.trigger_left : 0;
  out.throttle = std::clamp(rt - lt, -1.f, 1.f);
  out.handbrake = pad.handbrake;
  return out;
}

Key key_from_sdl(int k) {
  // The three range checks rely on Key listing letters, digits and F-keys without gaps and in
  // SDL's order: SDLK_c is 2 past SDLK_a and lands on Key::C. Inserting an enumerator inside a run
  // would shift the keys after it.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftCtrl;
    case SDLK_RCTRL:
      return Key::RightCtrl;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    default:
      return Key::Unknown;
  }
}

struct SdlInput::Impl {
  std::vector<Pad> pads;
  SDL_Sensor* accel = nullptr;
  // The latest reading, and the one that counts as straight ahead.
  float tilt = 0, tilt_neutral = 0;
  bool tilt_seen = false;
  DriveMode mode = DriveMode::Buttons;
  bool dragging = false;
  float drag_start = 0, drag_now = 0, drag_width = 1280;

  void open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    // SDL also announces pads that were already plugged in at startup, which the constructor has
    // opened by then. A second entry would count that pad's axes twice in finish_frame.
    for (const Pad& p : pads)
      if (p.id == id) return;
    // A failed open adds nothing, so the list never holds a null controller.
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) pads.push_back({c, id, {}});
  }
  void close_pad(SDL_JoystickID id) {
    for (auto it = pads.begin(); it != pads.end(); ++it)
      if (it->id == id) {
        SDL_GameControllerClose(it->controller);
        pads.erase(it);
        // The erase invalidates the iterator, so the loop must not go on.
        return;
      }
  }
  // Null for a pad that was not opened. The pointer is good only until pads next grows or shrinks,
  // so don't keep it between events.
  Pad* pad(SDL_JoystickID id) {
    for (Pad& p : pads)
      if (p.id == id) return &p;
    return nullptr;
  }
};

SdlInput::SdlInput() : impl_(std::make_unique<Impl>()) {
  // Controllers and sensors are optional: without them the keyboard and pointer still work.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  // Touch is handled as touch; the mouse events SDL would make from it would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        impl_->accel = SDL_SensorOpen(i);
        break;
      }
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) impl_->open_pad(i);
}

SdlInput::~SdlInput() {
  // Handles are closed before the subsystems they belong to shut down.
  for (Pad& p : impl_->pads) SDL_GameControllerClose(p.controller);
  if (impl_->accel) SDL_SensorClose(impl_->accel);
  SDL_QuitSubSystem(SDL_INIT_SENSOR);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// True means the event is of an input type, not that it had an effect: a right click or a button
// on an unopened pad also returns true.
bool SdlInput::handle(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e, input);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
      mouse(e, input);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      finger(e, input);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device, which is a device index; for a removed one it is the instance id.
      // That is why open_pad looks the id up and close_pad takes it directly.
      impl_->open_pad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      impl_->close_pad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      pad_axis(e);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      pad_button(e, input);
      return true;
    case SDL_SENSORUPDATE:
      sensor(e);
      return true;
    default:
      return false;
  }
}

void SdlInput::key(const SDL_Event& e, Input& input) {
  const Key k = key_from_sdl(e.key.keysym.sym);
  if (e.type == SDL_KEYUP)
    input.release(k);
  else if (e.key.repeat)
    input.repeat(k);  // held arrows repeat as menu moves, the way lists scroll on a held key
  else
    input.press(k);
}

void SdlInput::mouse(const SDL_Event& e, Input& input) {
  if (e.type == SDL_MOUSEMOTION) {
    // Moves count only while the left button is held, so hovering produces no pointer actions.
    if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return;
    input.add_pointer_action(
        {PointerAction::Kind::Move,
         {static_cast<float>(e.motion.x) * scale_x_, static_cast<float>(e.motion.y) * scale_y_}});
    return;
  }
  if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
  input.add_pointer_action(
      {e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Kind::Down : PointerAction::Kind::Up,
       {static_cast<float>(e.button.x) * scale_x_, static_cast<float>(e.button.y) * scale_y_}});
}

void SdlInput::finger(const SDL_Event& e, Input& input) {
  const PointerAction::Kind kind = e.type == SDL_FINGERDOWN ? PointerAction::Kind::Down
                                   : e.type == SDL_FINGERUP ? PointerAction::Kind::Up
                                                            : PointerAction::Kind::Move;
  // SDL reports fingers as fractions of the window: x = 0.5 on a 1280-pixel-wide drawable becomes
  // 640.
  input.add_pointer_action(
      {kind, {e.tfinger.x * static_cast<float>(drawable_w_), e.tfinger.y * static_cast<float>(drawable_h_)}});
}

// Only the newest value is kept, so several motions within a frame collapse into the last, and a
// stick held still keeps its value without further events.
void SdlInput::pad_axis(const SDL_Event& e) {
  Pad* p = impl_->pad(e.caxis.which);
  if (!p) return;
  const float v = axis(e.caxis.value);
  if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) p->state.left_x = v;
  if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) p->state.trigger_left = std::max(v, 0.f);
  if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) p->state.trigger_right = std::max(v, 0.f);
}

void SdlInput::pad_button(const SDL_Event& e, Input& input) {
  Pad* p = impl_->pad(e.cbutton.which);
  if (!p) return;
  const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
  if (e.cbutton.button == SDL_CONTROLLER_BUTTON_X) p->x_held = down;
  if (e.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) p->shoulder_held = down;
  p->state.handbrake = p->x_held || p->shoulder_held;
  // Releases matter only to the handbrake; everything below happens once, on the press.
  if (!down) return;
  // The pad's menu buttons are menu commands, as the focus keys are: the UI's hit test
  // decides what they press.
  if (const std::optional<UiCommand> c = pad_command(e.cbutton.button)) input.add_command({*c});
  // Y is the pad's reset key: what reads the key (putting the car back on the road) reads
  // the button too.
  if (e.cbutton.button == SDL_CONTROLLER_BUTTON_Y && !input.key_held(Key::R)) {
    // Released at once so that Y never leaves R held. The check above skips the pair while R is
    // already held, because this release would end that hold.
    input.press(Key::R);
    input.release(Key::R);
  }
}

void SdlInput::sensor(const SDL_Event& e) {
  Impl& m = *impl_;
  // Only an opened sensor sends updates; with none open, whatever arrives is a tilt.
  if (!m.accel || e.sensor.which == SDL_SensorGetInstanceID(m.accel)) {
    // Only the sensor's x axis steers.
    m.tilt = e.sensor.data[0];
    m.tilt_seen = true;
  }
}

// Call it every frame, even without events: set_analog replaces the previous axes, so a device
// returning to rest stops steering only when its zero is written. Clamping comes after the
// summing, so opposing devices cancel: a stick at -1 with a wheel at 0.4 gives -0.6.
void SdlInput::finish_frame(Input& input) {
  Impl& m = *impl_;
  DriveAxes sum;
  for (const Pad& p : m.pads) {
    const DriveAxes a = pad_axes(p.state);
    sum.throttle += a.throttle;
    sum.steer += a.steer;
    sum.handbrake = sum.handbrake || a.handbrake;
  }
  // On a 1280-wide window a full turn takes 192 pixels, so dragging 96 to the right adds 0.5. The
  // max keeps a zero width from dividing by zero.
  if (m.mode == DriveMode::SteeringWheel && m.dragging)
    sum.steer += (m.drag_now - m.drag_start) / std::max(1.f, m.drag_width * kWheelDragSpan);
  // A reading 2 m/s^2 away from neutral adds 0.5.
  if (m.mode == DriveMode::Tilt && m.tilt_seen) sum.steer += (m.tilt - m.tilt_neutral) / kFullTilt;
  sum.throttle = std::clamp(sum.throttle, -1.f, 1.f);
  sum.steer = std::clamp(sum.steer, -1.f, 1.f);
  input.set_analog(sum);
  // Pads without a motor answer with an error, which changes nothing.
  if (const auto r = input.take_rumble()) {
    // Strength must stay within 0..1, since anything larger would not fit in 16 bits. Both motors
    // get the same level, and the request is used up even when no pad is connected.
    const auto level = static_cast<Uint16>(std::lround(r->strength * 65535.f));
    const auto ms = static_cast<Uint32>(std::lround(r->seconds * 1000.f));
    for (const Pad& p : m.pads) SDL_GameControllerRumble(p.controller, level, level, ms);
  }
}

void SdlInput::set_drive_mode(DriveMode mode) {
  // Neutral is taken only on entering tilt mode. Setting the same mode again keeps it; otherwise
  // repeated calls would keep recentring the steering on the current pose.
  if (mode == DriveMode::Tilt && impl_->mode != DriveMode::Tilt) impl_->tilt_neutral = impl_->tilt;
  impl_->mode = mode;
}

void SdlInput::begin_wheel_drag(Vec2 at, float window_width) {
  impl_->dragging = true;
  // Both ends start at the same x, so a new drag steers nothing until it moves. Positions and
  // window_width must share one unit, as finish_frame divides one by the other.
  impl_->drag_start = impl_->drag_now = at.x;
  impl_->drag_width = window_width;
}

void SdlInput::move_wheel_drag(Vec2 at) {
  if (impl_->dragging) impl_->drag_now = at.x;
}

// The old positions may stay behind, since finish_frame ignores them until the next drag resets
// them.
void SdlInput::end_wheel_drag() { impl_->dragging = false; }

bool SdlInput::wheel_dragging() const { return impl_->dragging; }

int SdlInput::gamepad_count() const { return static_cast<int>(impl_->pads.size()); }

bool SdlInput::has_tilt() const { return impl_->accel != nullptr; }

}  // namespace eng
