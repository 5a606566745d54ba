#include "engine/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/input/input.h"
#include "engine/platform/files/file_io.h"

namespace eng {
namespace {

constexpr float kTriggerDeadZone = 0.05f;
// A push past this picks a stick or trigger while rebinding: well clear of a resting stick.
constexpr float kCapturePush = 0.6f;
// A bound button or trigger past this holds its action.
constexpr float kHeldPush = 0.5f;
// Sideways acceleration (m/s^2) from the neutral pose that steers fully: about 24 degrees
// of tilt, comfortable to hold.
constexpr float kFullTilt = 4.0f;
// Fraction of the window width a drag must cover for a full turn of the on-screen wheel.
constexpr float kWheelDragSpan = 0.15f;

float axis(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f); }

PadControl pad_button_control(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadControl::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadControl::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadControl::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadControl::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadControl::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadControl::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadControl::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadControl::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadControl::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadControl::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadControl::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadControl::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadControl::DpadRight;
    default:
      return PadControl::None;
  }
}

PadControl pad_axis_control(int axis_index) {
  switch (axis_index) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return PadControl::LeftStickX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadControl::LeftStickY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return PadControl::RightStickX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return PadControl::RightStickY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return PadControl::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return PadControl::RightTrigger;
    default:
      return PadControl::None;
  }
}

PadStyle style_of(SDL_GameController* c) {
  switch (SDL_GameControllerGetType(c)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return PadStyle::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return PadStyle::Nintendo;
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE:
      return PadStyle::Xbox;
    default:
      // Most unnamed pads copy the Xbox layout and print its letters.
      return PadStyle::Xbox;
  }
}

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
    default:
      return std::nullopt;
  }
}

bool is_drive_action(Action a) {
  return a == Action::Throttle || a == Action::Brake || a == Action::SteerLeft || a == Action::SteerRight;
}

}  // namespace

float pad_action_value(const PadState& pad, Action action, const Bindings& bindings) {
  const PadControl c = bindings.pad_of(action);
  if (c == PadControl::None || c == PadControl::Count) return 0;
  const float v = pad[c];
  if (pad_control_is_stick(c)) {
    const float dz = std::clamp(bindings.stick_dead_zone, 0.f, 0.95f);
    const float past = std::abs(v) > dz ? (std::abs(v) - dz) / (1 - dz) : 0.f;
    switch (action) {
      case Action::SteerLeft:
      case Action::Throttle:
        return v < 0 ? past : 0;
      case Action::SteerRight:
      case Action::Brake:
        return v > 0 ? past : 0;
      default:
        return past;
    }
  }
  if (c == PadControl::LeftTrigger || c == PadControl::RightTrigger) return v > kTriggerDeadZone ? v : 0;
  return v > 0.5f ? 1.f : 0.f;
}

DriveAxes pad_axes(const PadState& pad, const Bindings& bindings) {
  DriveAxes out;
  const auto value = [&](Action a) { return pad_action_value(pad, a, bindings); };
  // Steering bound to buttons (the D-pad) is on or off, as keys are, and eased in by the
  // vehicle as they are; a stick or a trigger steers as far as it is pushed.
  const auto steer_of = [&](Action a, bool on_off) {
    const PadControl c = bindings.pad_of(a);
    const bool button =
        !pad_control_is_stick(c) && c != PadControl::LeftTrigger && c != PadControl::RightTrigger;
    return button == on_off ? value(a) : 0.f;
  };
  out.key_steer =
      std::clamp(steer_of(Action::SteerRight, true) - steer_of(Action::SteerLeft, true), -1.f, 1.f);
  out.analog_steer =
      std::clamp(steer_of(Action::SteerRight, false) - steer_of(Action::SteerLeft, false), -1.f, 1.f);
  out.steer = out.analog_steer;
  out.throttle = std::clamp(value(Action::Throttle) - value(Action::Brake), -1.f, 1.f);
  out.handbrake = value(Action::Handbrake) > kHeldPush;
  return out;
}

struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  PadState state;
  PadStyle style = PadStyle::Xbox;
  std::uint32_t held = 0;  // the actions this pad holds, one bit per Action
};

Key key_from_sdl(int scancode) { return key_from_scancode(scancode); }

struct SdlInput::Impl {
  std::vector<Pad> pads;
  SDL_Sensor* accel = nullptr;
  float tilt = 0, tilt_neutral = 0;
  bool tilt_seen = false;
  DriveMode mode = DriveMode::Buttons;
  bool dragging = false;
  float drag_start = 0, drag_now = 0, drag_width = 1280;

  void open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (const Pad& p : pads)
      if (p.id == id) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index))
      pads.push_back({c, id, {}, style_of(c)});
  }
  // The pad's held actions are let go with it, so nothing stays pressed.
  void close_pad(SDL_JoystickID id, Input& input) {
    for (auto it = pads.begin(); it != pads.end(); ++it)
      if (it->id == id) {
        const std::uint32_t held = it->held;
        it->held = 0;
        for (std::size_t a = 0; a < kActionCount; ++a)
          if ((held & (1u << a)) && !held_elsewhere(static_cast<Action>(a)))
            input.release_pad_action(static_cast<Action>(a));
        SDL_GameControllerClose(it->controller);
        pads.erase(it);
        return;
      }
  }
  bool held_elsewhere(Action a) const {
    for (const Pad& p : pads)
      if (p.held & (1u << static_cast<unsigned>(a))) return true;
    return false;
  }
  Pad* pad(SDL_JoystickID id) {
    for (Pad& p : pads)
      if (p.id == id) return &p;
    return nullptr;
  }
};

SdlInput::SdlInput(const SdlInputDef& def) : impl_(std::make_unique<Impl>()) {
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
  load_mappings(def);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) impl_->open_pad(i);
}

namespace {

struct MappingCount {
  int taken = 0, refused = 0, left_out = 0;
};

// Hands SDL each mapping line meant for this platform, one at a time: SDL's own file reader
// counts only pads it did not know yet, and a line that replaces a built-in one counts as
// much to the player.
// The community database holds some 2,500 mappings for every platform, a few hundred
// characters each. SDL looks each new mapping up among those it has, so a file of
// hundreds of thousands of lines would take the start for tens of seconds: past these
// caps the rest of a file is left out, and the report says so.
constexpr std::size_t kMaxMappingFile = 4 * kMiB;
constexpr int kMaxMappings = 10'000;

MappingCount add_mappings(std::istream& in) {
  MappingCount n;
  const std::string here = std::string("platform:") + SDL_GetPlatform() + ",";
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.find("platform:") != std::string::npos && (line + ",").find(here) == std::string::npos) continue;
    if (n.taken + n.refused >= kMaxMappings) {
      ++n.left_out;
      continue;
    }
    if (SDL_GameControllerAddMapping(line.c_str()) < 0)
      ++n.refused;
    else
      ++n.taken;
  }
  return n;
}

std::string mapping_line(const MappingCount& n, const std::string& from) {
  std::string s = std::to_string(n.taken) + " controller mappings from " + from;
  if (n.refused)
    s += " (" + std::to_string(n.refused) + (n.refused == 1 ? " line" : " lines") + " not understood)";
  if (n.left_out) s += " (" + std::to_string(n.left_out) + " more left out: too many)";
  return s;
}

}  // namespace

void SdlInput::load_mappings(const SdlInputDef& def) {
  for (const std::filesystem::path& file : def.mapping_files) {
    if (file.empty()) continue;
    const FileRead read = read_small_file(file, kMaxMappingFile, "controller database");
    if (read.status == FileReadStatus::Missing) continue;
    if (!read.ok()) {
      mapping_report_.push_back("Controller mappings not read from " + read.error);
      continue;
    }
    std::istringstream in(read.bytes);
    mapping_report_.push_back(mapping_line(add_mappings(in), file.string()));
  }
  // SDL reads the variable when the subsystem starts, before the files above: given again,
  // so the player's own line wins over the shipped one for the same pad.
  if (const char* env = SDL_getenv("SDL_GAMECONTROLLERCONFIG"); env && *env) {
    std::istringstream in(env);
    mapping_report_.push_back(mapping_line(add_mappings(in), "SDL_GAMECONTROLLERCONFIG"));
  }
}

SdlInput::~SdlInput() {
  for (Pad& p : impl_->pads) SDL_GameControllerClose(p.controller);
  if (impl_->accel) SDL_SensorClose(impl_->accel);
  SDL_QuitSubSystem(SDL_INIT_SENSOR);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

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
      impl_->open_pad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      impl_->close_pad(e.cdevice.which, input);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      pad_axis(e, input);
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
  const Key k = key_from_sdl(e.key.keysym.scancode);
  if (e.type == SDL_KEYUP)
    input.release(k);
  else if (e.key.repeat)
    input.repeat(k);  // held arrows repeat as menu moves, the way lists scroll on a held key
  else
    input.press(k);
}

void SdlInput::mouse(const SDL_Event& e, Input& input) {
  if (e.type == SDL_MOUSEMOTION) {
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
  input.add_pointer_action(
      {kind, {e.tfinger.x * static_cast<float>(drawable_w_), e.tfinger.y * static_cast<float>(drawable_h_)}});
}

void SdlInput::pad_axis(const SDL_Event& e, Input& input) {
  Pad* p = impl_->pad(e.caxis.which);
  if (!p) return;
  const PadControl control = pad_axis_control(e.caxis.axis);
  if (control == PadControl::None) return;
  float v = axis(e.caxis.value);
  if (!pad_control_is_stick(control)) v = std::max(v, 0.f);
  p->state[control] = v;
  if (std::abs(v) > kCapturePush) {
    input.note_pad_used(p->style);
    if (input.capturing() == CaptureKind::Pad) input.capture_pad(control);
  }
  update_held(*p, input);
}

void SdlInput::pad_button(const SDL_Event& e, Input& input) {
  Pad* p = impl_->pad(e.cbutton.which);
  if (!p) return;
  const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
  const PadControl control = pad_button_control(e.cbutton.button);
  if (control != PadControl::None) p->state[control] = down ? 1.f : 0.f;
  if (down) input.note_pad_used(p->style);
  if (down && input.capturing() != CaptureKind::None) {
    // Rebinding: the button is the answer (a pad), or B gives up on waiting for a key.
    if (input.capturing() == CaptureKind::Pad)
      input.capture_pad(control);
    else if (control == PadControl::B)
      input.cancel_capture();
    p->state[control] = 0;  // chosen, not pressed: it does nothing else until let go
    return;
  }
  update_held(*p, input);
  if (!down) return;
  // The pad's menu buttons are menu commands, as the focus keys are: the UI's hit test
  // decides what they press.
  if (const std::optional<UiCommand> c = pad_command(e.cbutton.button)) input.add_command({*c});
  if (control != PadControl::None && input.bindings().pad_of(Action::Pause) == control)
    input.add_command({UiCommand::Pause});
}

// The actions a pad holds, from its controls through the bindings; a change reaches the
// input at once, so a press and release within one frame still counts.
void SdlInput::update_held(Pad& p, Input& input) {
  const Bindings& b = input.bindings();
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto a = static_cast<Action>(i);
    if (is_drive_action(a)) continue;  // read as axes each frame
    const std::uint32_t bit = 1u << i;
    const bool now = pad_action_value(p.state, a, b) > kHeldPush;
    const bool was = (p.held & bit) != 0;
    if (now == was) continue;
    if (now) {
      p.held |= bit;
      input.press_pad_action(a);
    } else {
      p.held &= ~bit;
      if (!impl_->held_elsewhere(a)) input.release_pad_action(a);
    }
  }
}

void SdlInput::sensor(const SDL_Event& e) {
  Impl& m = *impl_;
  // Only an opened sensor sends updates; with none open, whatever arrives is a tilt.
  if (!m.accel || e.sensor.which == SDL_SensorGetInstanceID(m.accel)) {
    m.tilt = e.sensor.data[0];
    m.tilt_seen = true;
  }
}

void SdlInput::finish_frame(Input& input) {
  Impl& m = *impl_;
  DriveAxes sum;
  for (const Pad& p : m.pads) {
    const DriveAxes a = pad_axes(p.state, input.bindings());
    sum.throttle += a.throttle;
    sum.steer += a.steer;
    sum.key_steer += a.key_steer;
    sum.handbrake = sum.handbrake || a.handbrake;
  }
  if (m.mode == DriveMode::SteeringWheel && m.dragging)
    sum.steer += (m.drag_now - m.drag_start) / std::max(1.f, m.drag_width * kWheelDragSpan);
  if (m.mode == DriveMode::Tilt && m.tilt_seen) sum.steer += (m.tilt - m.tilt_neutral) / kFullTilt;
  sum.throttle = std::clamp(sum.throttle, -1.f, 1.f);
  sum.steer = std::clamp(sum.steer, -1.f, 1.f);
  sum.key_steer = std::clamp(sum.key_steer, -1.f, 1.f);
  input.set_analog(sum);
  // Pads without a motor answer with an error, which changes nothing.
  if (const auto r = input.take_rumble()) {
    const auto level = static_cast<Uint16>(std::lround(r->strength * 65535.f));
    const auto ms = static_cast<Uint32>(std::lround(r->seconds * 1000.f));
    for (const Pad& p : m.pads) SDL_GameControllerRumble(p.controller, level, level, ms);
  }
}

void SdlInput::set_drive_mode(DriveMode mode) {
  if (mode == DriveMode::Tilt && impl_->mode != DriveMode::Tilt) impl_->tilt_neutral = impl_->tilt;
  impl_->mode = mode;
}

void SdlInput::begin_wheel_drag(Vec2 at, float window_width) {
  impl_->dragging = true;
  impl_->drag_start = impl_->drag_now = at.x;
  impl_->drag_width = window_width;
}

void SdlInput::move_wheel_drag(Vec2 at) {
  if (impl_->dragging) impl_->drag_now = at.x;
}

void SdlInput::end_wheel_drag() { impl_->dragging = false; }

bool SdlInput::wheel_dragging() const { return impl_->dragging; }

int SdlInput::gamepad_count() const { return static_cast<int>(impl_->pads.size()); }

bool SdlInput::has_tilt() const { return impl_->accel != nullptr; }

}  // namespace eng
