/*
 * Feeds SDL events and virtual game controllers to SdlInput and checks what Input then reports:
 * held keys, driving axes, menu commands, pointer actions, captured controls and prompts.
 * Hand-made events go straight to the devices through frame(), while virtual pads go through SDL's
 * queue in pump(). Both follow the same order: begin_frame, the events, then finish_frame. State
 * lasts from frame to frame, so tests release keys and detach their pads themselves. Tables of
 * pure functions, such as key_from_sdl and pad_axes, need no fixture.
 */
#include "engine/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace {

// The key's place on a US keyboard, as SDL reports it beside the symbol (SDL's own table
// needs the video subsystem, which these tests leave off).
SDL_Scancode scancode_of(SDL_Keycode sym) {
  // SDL gives keys without a character, such as the arrows and Shift, a keycode that is their
  // scancode with this one bit set; clearing the bit gives the scancode back.
  if (sym & SDLK_SCANCODE_MASK) return static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
  // Letters follow one another in both numberings: w is 22 after a, and so is its scancode.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (sym - SDLK_a));
  switch (sym) {
    case SDLK_RETURN:
      return SDL_SCANCODE_RETURN;
    case SDLK_ESCAPE:
      return SDL_SCANCODE_ESCAPE;
    case SDLK_TAB:
      return SDL_SCANCODE_TAB;
    case SDLK_SPACE:
      return SDL_SCANCODE_SPACE;
    default:
      // A test that uses another symbol needs a case above, or its event arrives with no place and
      // matches no binding.
      return SDL_SCANCODE_UNKNOWN;
  }
}

SDL_Event key_event(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode_of(sym);
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 0 keeps a driver that is already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    devices_ = std::make_unique<eng::SdlInput>();
  }
  void TearDown() override { devices_.reset(); }
  // One frame: the engine's begin_frame, then events.
  void frame(std::initializer_list<SDL_Event> events) {
    // finish_frame has to run even when there are no events: a changed drive mode or a dragged
    // wheel shows in input_ only after it. Tests call frame({}) for that.
    input_.begin_frame();
    for (const SDL_Event& e : events) devices_->handle(e, input_);
    devices_->finish_frame(input_);
  }
  // Delivers what SDL has queued (controller events of a virtual pad).
  void pump() {
    // Values set on a virtual pad become events only when SDL updates its joysticks, so the
    // updates come before the queue is read.
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    input_.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) devices_->handle(e, input_);
    devices_->finish_frame(input_);
  }

  eng::Input input_;
  std::unique_ptr<eng::SdlInput> devices_;
};

// Keys are places on the keyboard: SDL's scancodes, which also name what settings.toml
// stores, so every engine key must round-trip through its number.
TEST(SdlInputKeys, ScancodesMapToEngineKeys) {
  // Return and the keypad's Enter both give Return, and a key the engine has no name for gives
  // Unknown.
  const struct {
    SDL_Scancode sdl;
    eng::Key key;
  } cases[] = {{SDL_SCANCODE_A, eng::Key::A},
               {SDL_SCANCODE_Z, eng::Key::Z},
               {SDL_SCANCODE_0, eng::Key::Num0},
               {SDL_SCANCODE_1, eng::Key::Num1},
               {SDL_SCANCODE_9, eng::Key::Num9},
               {SDL_SCANCODE_F1, eng::Key::F1},
               {SDL_SCANCODE_F12, eng::Key::F12},
               {SDL_SCANCODE_RETURN, eng::Key::Return},
               {SDL_SCANCODE_KP_ENTER, eng::Key::Return},
               {SDL_SCANCODE_ESCAPE, eng::Key::Escape},
               {SDL_SCANCODE_BACKSPACE, eng::Key::Backspace},
               {SDL_SCANCODE_TAB, eng::Key::Tab},
               {SDL_SCANCODE_LEFT, eng::Key::Left},
               {SDL_SCANCODE_RIGHT, eng::Key::Right},
               {SDL_SCANCODE_UP, eng::Key::Up},
               {SDL_SCANCODE_DOWN, eng::Key::Down},
               {SDL_SCANCODE_SPACE, eng::Key::Space},
               {SDL_SCANCODE_LSHIFT, eng::Key::LeftShift},
               {SDL_SCANCODE_RSHIFT, eng::Key::RightShift},
               {SDL_SCANCODE_LCTRL, eng::Key::LeftCtrl},
               {SDL_SCANCODE_RCTRL, eng::Key::RightCtrl},
               {SDL_SCANCODE_CAPSLOCK, eng::Key::Unknown}};
  for (const auto& c : cases) EXPECT_EQ(eng::key_from_sdl(c.sdl), c.key) << SDL_GetScancodeName(c.sdl);
  // The round trip starts from the engine's key and not from the scancode: two scancodes share
  // Return, so the other way would not come back to the same number.
  for (int k = 1; k < static_cast<int>(eng::Key::Count); ++k) {
    const auto key = static_cast<eng::Key>(k);
    EXPECT_EQ(eng::key_from_scancode(eng::key_scancode(key)), key) << eng::key_name(key);
  }
}

// On a French keyboard the key left of S prints Q: it still steers left, because the
// binding is the place, not the letter.
TEST_F(SdlInputTest, KeysDriveByPlaceWhateverTheLayoutPrints) {
  // Filled in by hand because key_event would work the place out from the symbol and put this
  // press on Q.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_q;
  frame({e});
  EXPECT_FLOAT_EQ(input_.drive().key_steer, -1);
  EXPECT_TRUE(input_.key_held(eng::Key::A));
}

TEST(SdlInputPad, AxesAtRestMeanCoastingAndTheDeadZoneIsThePlayers) {
  using P = eng::PadControl;
  // Past the dead zone the stick is rescaled so that it still starts from 0: (0.575 - 0.15) / (1 -
  // 0.15) = 0.5, and (0.7 - 0.4) / (1 - 0.4) = 0.5. The throttle is the right trigger less the
  // left, so both pulled fully cancel out, and a reading of 0.03 counts as none.
  const struct {
    float left_x, trigger_left, trigger_right;
    float dead_zone;
    float throttle, steer;
  } cases[] = {
      {0, 0, 0, 0.15f, 0, 0},                                      // untouched: coasting, never accelerating
      {0.1f, 0, 0, 0.15f, 0, 0},                                   // inside the dead zone
      {-1, 0, 0, 0.15f, 0, -1},                                    // full left
      {0.575f, 0, 0, 0.15f, 0, 0.5f},                              // halfway past the dead zone
      {0.1f, 0, 0, 0, 0, 0.1f},                                    // no dead zone: a light touch steers
      {0.3f, 0, 0, 0.4f, 0, 0},                                    // a wide dead zone swallows more
      {0.7f, 0, 0, 0.4f, 0, 0.5f},                                 // and rescales the rest
      {0, 0, 1, 0.15f, 1, 0},                                      // full throttle
      {0, 0.5f, 0, 0.15f, -0.5f, 0},                               // brake
      {0, 1, 1, 0.15f, 0, 0},         {0, 0, 0.03f, 0.15f, 0, 0},  // a resting trigger's noise
  };
  for (const auto& c : cases) {
    eng::PadState pad;
    pad[P::LeftStickX] = c.left_x;
    pad[P::LeftTrigger] = c.trigger_left;
    pad[P::RightTrigger] = c.trigger_right;
    eng::Bindings b = eng::default_bindings();
    // The dead zone belongs to the bindings, not to the pad, so each case sets it on a fresh copy
    // of the defaults.
    b.stick_dead_zone = c.dead_zone;
    const eng::DriveAxes a = eng::pad_axes(pad, b);
    EXPECT_NEAR(a.throttle, c.throttle, 1e-5) << c.left_x << " " << c.trigger_left << " " << c.trigger_right;
    EXPECT_NEAR(a.steer, c.steer, 1e-5) << c.left_x << " dead zone " << c.dead_zone;
  }
}

// Steering on the D-pad is on or off like a key, so the vehicle eases it in as it does a
// key's; a stick steers as far as it is pushed.
TEST(SdlInputPad, DpadSteeringIsOnOffLikeAKeyAndTheStickIsNot) {
  using P = eng::PadControl;
  eng::Bindings b = eng::default_bindings();
  // This changes a local copy that goes straight to pad_axes; the second half uses the defaults
  // again, where the stick steers.
  b.pad[static_cast<std::size_t>(eng::Action::SteerLeft)] = P::DpadLeft;
  b.pad[static_cast<std::size_t>(eng::Action::SteerRight)] = P::DpadRight;
  eng::PadState pad;
  pad[P::DpadLeft] = 1;
  eng::DriveAxes a = eng::pad_axes(pad, b);
  EXPECT_FLOAT_EQ(a.key_steer, -1);
  EXPECT_FLOAT_EQ(a.steer, 0);
  eng::Input input;
  // The D-pad's steering has to stay in key_steer on its way through Input; in analog_steer it
  // would skip the easing.
  input.set_analog(a);
  EXPECT_FLOAT_EQ(input.drive().key_steer, -1) << "eased by the vehicle, as a held key is";
  EXPECT_FLOAT_EQ(input.drive().analog_steer, 0);

  // Lets go of the D-pad first, so only the stick can be steering.
  pad = {};
  pad[P::LeftStickX] = -1;
  a = eng::pad_axes(pad, eng::default_bindings());
  EXPECT_FLOAT_EQ(a.key_steer, 0);
  EXPECT_FLOAT_EQ(a.steer, -1);
}

TEST_F(SdlInputTest, KeyWentDownThisFrameOnly) {
  frame({key_event(SDL_KEYDOWN, SDLK_w)});
  EXPECT_TRUE(input_.key_down(eng::Key::W));
  EXPECT_FLOAT_EQ(input_.drive().throttle, 1);
  // key_down tells of the moment of the press and key_held of the state, so a repeat must leave
  // the first false and the second true.
  frame({key_event(SDL_KEYDOWN, SDLK_w, true)});  // auto-repeat is not a new press
  EXPECT_FALSE(input_.key_down(eng::Key::W));
  EXPECT_TRUE(input_.key_held(eng::Key::W));
  frame({key_event(SDL_KEYUP, SDLK_w)});
  EXPECT_TRUE(input_.key_up(eng::Key::W));
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0);
}

TEST_F(SdlInputTest, KeysBecomeMenuCommands) {
  // Seven events give five commands. The repeated Down counts again, unlike in key_down; Shift
  // gives nothing itself but turns Tab into Previous; W is no menu key.
  frame({key_event(SDL_KEYDOWN, SDLK_DOWN), key_event(SDL_KEYDOWN, SDLK_DOWN, true),
         key_event(SDL_KEYDOWN, SDLK_RETURN), key_event(SDL_KEYDOWN, SDLK_ESCAPE),
         key_event(SDL_KEYDOWN, SDLK_LSHIFT), key_event(SDL_KEYDOWN, SDLK_TAB),
         key_event(SDL_KEYDOWN, SDLK_w)});
  const std::vector<eng::UiCommandEvent> want{{eng::UiCommand::Down, true},
                                              {eng::UiCommand::Down, true},
                                              {eng::UiCommand::Activate, false},
                                              {eng::UiCommand::Back, false},
                                              {eng::UiCommand::Previous, false}};
  EXPECT_EQ(input_.commands(), want);
  frame({});
  EXPECT_TRUE(input_.commands().empty()) << "commands last one frame";
}

TEST_F(SdlInputTest, MouseIsAPointerInDrawablePixels) {
  // Two pixels to a point on each axis, so the click at (100, 50) must come out at (200, 100).
  devices_->set_pixel_scale(2, 2);
  SDL_Event down{}, up{}, touch{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 100;
  down.button.y = 50;
  up = down;
  up.type = SDL_MOUSEBUTTONUP;
  touch.type = SDL_MOUSEBUTTONDOWN;
  touch.button.button = SDL_BUTTON_LEFT;
  touch.button.which = SDL_TOUCH_MOUSEID;  // made from a touch: the finger event already counts
  frame({down, up, touch});
  // Three events went in but only two actions come out, since the press made from a touch is
  // dropped.
  const auto p = input_.take_pointer_actions();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].kind, eng::PointerAction::Kind::Down);
  EXPECT_EQ(p[0].position, eng::Vec2(200, 100));
  EXPECT_EQ(p[1].kind, eng::PointerAction::Kind::Up);
  EXPECT_TRUE(input_.take_pointer_actions().empty()) << "each action is read once";
}

TEST_F(SdlInputTest, DraggedWheelSteersOnlyInWheelMode) {
  // The second argument is the width that the span is a share of: 15 % of 1000 is 150 pixels for
  // full lock, so moving from 600 to 675 steers 75 / 150 = 0.5.
  devices_->begin_wheel_drag({600, 300}, 1000);
  devices_->move_wheel_drag({675, 300});  // half of the 15 % span
  frame({});
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "buttons mode ignores the wheel";
  // The drag began in the other mode and is still on, so it counts as soon as the mode changes.
  devices_->set_drive_mode(eng::DriveMode::SteeringWheel);
  frame({});
  EXPECT_NEAR(input_.drive().steer, 0.5f, 1e-5);
  devices_->end_wheel_drag();
  frame({});
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "let go, the wheel returns";
}

TEST_F(SdlInputTest, GamepadPluggedInAndOutWhileRunning) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // The pad has every axis and button of SDL's controller, so the tests can use the SDL_CONTROLLER
  // numbers as the joystick's own.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The first pump delivers the news of the pad, and the devices open it. Before that SDL has no
  // open joystick to hand out, and the lookup below would return null.
  pump();
  ASSERT_EQ(devices_->gamepad_count(), 1);
  // The devices opened this joystick, so the test only borrows the pointer and must not close it.
  SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(js, nullptr);

  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_X, 1);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  pump();
  EXPECT_FLOAT_EQ(input_.drive().throttle, 1);
  EXPECT_TRUE(input_.drive().handbrake);
  const std::vector<eng::UiCommandEvent> dpad{{eng::UiCommand::Down, false}};
  EXPECT_EQ(input_.commands(), dpad) << "the D-pad";

  // The keyboard still counts beside the pad: reverse cancels the trigger's throttle.
  input_.begin_frame();
  // Given straight to the devices without pump(). The trigger is still fully pulled, so 1 from the
  // pad and -1 from S make 0.
  devices_->handle(key_event(SDL_KEYDOWN, SDLK_s), input_);
  devices_->finish_frame(input_);
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0);
  // Lets go of S, which would otherwise count as held in the rest of the test.
  input_.release_all();

  // X and the D-pad are still down from before. Only Back may come out, so a button that stays
  // held does not give its command again in this frame.
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_B, 1);
  pump();
  const std::vector<eng::UiCommandEvent> back{{eng::UiCommand::Back, false}};
  EXPECT_EQ(input_.commands(), back) << "B goes back, as Escape does";

  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_START, 1);
  pump();
  const std::vector<eng::UiCommandEvent> start{{eng::UiCommand::Pause, false}};
  EXPECT_EQ(input_.commands(), start);

  // The trigger and X are still pressed on purpose: the pad goes away without a release, and the
  // devices have to clear what it held.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
  EXPECT_EQ(devices_->gamepad_count(), 0);
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0) << "an unplugged pad stops pressing";
  EXPECT_FALSE(input_.drive().handbrake);
}

}  // namespace

namespace {

// Fills only the first sensor axis, the one that steers; the others stay at zero.
SDL_Event tilt_event(float x) {
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.data[0] = x;
  return e;
}

TEST_F(SdlInputTest, TiltSteersFromTheNeutralTakenWhenChosen) {
  frame({tilt_event(2.0f)});  // the player holds the device a little tilted
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "tilt counts only in tilt mode";
  // The last reading, 2.0, becomes the neutral here, so the tilt event has to come before the
  // change of mode.
  devices_->set_drive_mode(eng::DriveMode::Tilt);
  frame({});
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "the pose at the choice is straight ahead";
  frame({tilt_event(4.0f)});
  // Steering counts from the neutral: 4 - 2 = 2 gives 0.5, so 4 past the neutral is full lock. The
  // next reading, -10 - 2 = -12, would give -3 and is held at -1.
  EXPECT_NEAR(input_.drive().steer, 0.5f, 1e-5);
  frame({tilt_event(-10.0f)});
  EXPECT_FLOAT_EQ(input_.drive().steer, -1) << "clamped";
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0) << "tilting never accelerates";
}

}  // namespace

namespace {

// A virtual pad of SDL's, with a vendor and product so SDL tells its type.
int attach_pad(Uint16 vendor = 0, Uint16 product = 0) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = vendor;
  desc.product_id = product;
  return SDL_JoystickAttachVirtualEx(&desc);
}

// Null until a pump() after attaching has let the devices open the pad.
SDL_Joystick* pad_at(int index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)); }

TEST_F(SdlInputTest, PadButtonsDoTheirBoundActionsAndFollowARebinding) {
  const int index = attach_pad();
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  SDL_Joystick* js = pad_at(index);
  ASSERT_NE(js, nullptr);
  // One button for an action that happens once per press and one for an action that lasts while
  // held; the second pump below tells them apart.
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_Y, 1);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  pump();
  EXPECT_TRUE(input_.action_down(eng::Action::Reset)) << "Y resets";
  EXPECT_TRUE(input_.action_held(eng::Action::LookBack)) << "LB looks back";
  EXPECT_FALSE(input_.key_held(eng::Key::R)) << "a pad button is no key";
  EXPECT_EQ(input_.last_device(), eng::InputDevice::Pad);
  pump();
  EXPECT_FALSE(input_.action_down(eng::Action::Reset)) << "one reset per press";
  EXPECT_TRUE(input_.action_held(eng::Action::LookBack));
  // Y has to come up before the rebinding, so that pressing it again is a new press. Otherwise the
  // check that it is free would pass for the wrong reason.
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_Y, 0);
  pump();

  eng::Bindings b = eng::default_bindings();
  // Changes only the local copy; the input follows the new binding once set_bindings has it.
  b.pad_of(eng::Action::Reset) = eng::PadControl::RightShoulder;
  input_.set_bindings(b);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_Y, 1);
  pump();
  EXPECT_FALSE(input_.action_down(eng::Action::Reset)) << "Y is free now";
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  pump();
  EXPECT_TRUE(input_.action_down(eng::Action::Reset));
  EXPECT_EQ(eng::action_prompt(input_, eng::Action::Reset), "RB");

  // Pulled out with LB held: the look back lets go with it.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  // LB was never released on the pad, so only the unplugging can end the held action.
  pump();
  EXPECT_FALSE(input_.action_held(eng::Action::LookBack));
}

TEST_F(SdlInputTest, RebindingTakesTheNextPadControlAndNothingElseSeesIt) {
  const int index = attach_pad();
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  SDL_Joystick* js = pad_at(index);
  const struct {
    int button;  // -1: push the right stick sideways instead
    eng::PadControl want;
  } cases[] = {{SDL_CONTROLLER_BUTTON_B, eng::PadControl::B},
               {SDL_CONTROLLER_BUTTON_DPAD_UP, eng::PadControl::DpadUp},
               {-1, eng::PadControl::RightStickX}};
  for (const auto& c : cases) {
    // The capture has to be waiting before the control moves, because it takes the press from the
    // frame that brings it.
    input_.begin_capture(eng::CaptureKind::Pad);
    if (c.button >= 0)
      SDL_JoystickSetVirtualButton(js, c.button, 1);
    else
      SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_RIGHTX, 30000);
    pump();
    // B and the D-pad give menu commands at other times, as the test of plugging in a pad shows; a
    // captured press must not do both.
    EXPECT_TRUE(input_.commands().empty()) << "B does not go back, the D-pad does not move the focus";
    const auto got = input_.take_captured();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->pad, c.want);
    // The capture is over with its first control, so every round has to begin a new one.
    EXPECT_EQ(input_.capturing(), eng::CaptureKind::None);
    // Back to rest, with a frame to report it, so the next round starts from a pad with nothing
    // pressed.
    if (c.button >= 0)
      SDL_JoystickSetVirtualButton(js, c.button, 0);
    else
      SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    pump();
  }
  // Waiting for a key, the pad's B gives up.
  input_.begin_capture(eng::CaptureKind::Key);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_B, 1);
  pump();
  const auto got = input_.take_captured();
  ASSERT_TRUE(got.has_value());
  // A result comes back even when the capture is given up, so has_value() alone does not mean that
  // a key was chosen.
  EXPECT_TRUE(got->cancelled);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
}

// The prompts name the buttons as printed on the pad in use.
TEST_F(SdlInputTest, PromptsNameThePadsOwnButtons) {
  const struct {
    Uint16 vendor, product;
    const char* reset;
  } cases[] = {{0x045e, 0x028e, "Y"},          // an Xbox 360 pad
               {0x054c, 0x09cc, "TRIANGLE"},   // a DualShock 4
               {0x054c, 0x0ce6, "TRIANGLE"}};  // a DualSense
  for (const auto& c : cases) {
    const int index = attach_pad(c.vendor, c.product);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    // Plugging a pad in does not change the prompt; it takes a press. Each round starts on the
    // keys because the one before ended with W.
    EXPECT_EQ(eng::action_prompt(input_, eng::Action::Reset), "R") << "the keys were used last";
    // A is not the button for Reset: a press on the pad is enough to switch all its prompts over.
    SDL_JoystickSetVirtualButton(pad_at(index), SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    EXPECT_EQ(eng::action_prompt(input_, eng::Action::Reset), c.reset)
        << std::hex << c.vendor << ":" << c.product;
    frame({key_event(SDL_KEYDOWN, SDLK_w)});
    EXPECT_EQ(eng::action_prompt(input_, eng::Action::Reset), "R") << "back on the keys";
    // W was pressed only to go back to the keys and is still held.
    input_.release_all();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    pump();
  }
}

}  // namespace

namespace {

// Counts the calls and keeps the strengths of the last one.
struct RumbleSeen {
  int calls = 0;
  Uint16 low = 0, high = 0;
};

// SDL calls this in place of a real motor and hands back the userdata of the pad's description.
// Returning 0 tells SDL that it worked.
int record_rumble(void* userdata, Uint16 low, Uint16 high) {
  auto* seen = static_cast<RumbleSeen*>(userdata);
  ++seen->calls;
  seen->low = low;
  seen->high = high;
  return 0;
}

TEST_F(SdlInputTest, ARumbleRequestReachesThePadsMotorOnce) {
  // The pad keeps a pointer to this, so it has to live until the pad is detached at the end of the
  // test.
  RumbleSeen seen;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.userdata = &seen;
  desc.Rumble = record_rumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  // Both motors get the first number: half of 65535 is about 32768. The 0.25 shows in neither
  // strength.
  input_.rumble(0.5f, 0.25f);
  pump();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_NEAR(seen.low, 32768, 2);
  EXPECT_NEAR(seen.high, 32768, 2);
  // A frame without a new request must not send the old one again.
  pump();
  EXPECT_EQ(seen.calls, 1) << "one request, one rumble";
  // Detached while seen still exists, since the fixture's devices are only torn down after the
  // test body has ended.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
}

}  // namespace
