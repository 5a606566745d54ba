/*
 * Feeds hand-made SDL events and SDL's virtual pads through eng::SdlInput and checks what comes
 * out in eng::Input: keys, menu commands, pointer actions, drive axes and rumble. The fixture
 * stands in for the game loop, and its order matters: begin_frame, then handle for each event,
 * then finish_frame, and only then the checks. Events given to frame() skip SDL's queue, while a
 * pad's state has to go through pump(), which updates SDL and drains the queue. Held keys and pad
 * buttons carry over from one frame to the next until something releases them.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace {

// Sets only the keycode; the scancode and all other fields stay zero.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    devices_ = std::make_unique<eng::SdlInput>();
  }
  void TearDown() override { devices_.reset(); }
  // One frame: the engine's begin_frame, then events.
  void frame(std::initializer_list<SDL_Event> events) {
    input_.begin_frame();
    for (const SDL_Event& e : events) devices_->handle(e, input_);
    // Runs even when there are no events, which is how frame({}) brings a changed drive mode or
    // wheel drag into the axes.
    devices_->finish_frame(input_);
  }
  // Delivers what SDL has queued (controller events of a virtual pad).
  void pump() {
    // Setting a virtual axis or button only stores the value; the update is what turns it into
    // events for the loop below.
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

// Takes the ends of the letter and digit ranges, both Enter keys, which share Return, and a key
// the engine has no name for, which gives Unknown.
TEST(SdlInputKeys, KeycodesMapToEngineKeys) {
  const struct {
    SDL_Keycode sdl;
    eng::Key key;
  } cases[] = {{SDLK_a, eng::Key::A},
               {SDLK_z, eng::Key::Z},
               {SDLK_0, eng::Key::Num0},
               {SDLK_9, eng::Key::Num9},
               {SDLK_F12, eng::Key::F12},
               {SDLK_RETURN, eng::Key::Return},
               {SDLK_KP_ENTER, eng::Key::Return},
               {SDLK_ESCAPE, eng::Key::Escape},
               {SDLK_LEFT, eng::Key::Left},
               {SDLK_SPACE, eng::Key::Space},
               {SDLK_CAPSLOCK, eng::Key::Unknown}};
  for (const auto& c : cases) EXPECT_EQ(eng::key_from_sdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

// Throttle is the right trigger minus the left, so both at full give 0. The stick's travel past
// the dead zone is stretched to the full range: with 0.15 cut off, 0.575 gives (0.575 - 0.15) /
// 0.85 = 0.5. A half-pulled trigger stays 0.5, so its small cut-off is not stretched that way.
TEST(SdlInputPad, AxesAtRestMeanCoasting) {
  const struct {
    eng::PadState pad;
    float throttle, steer;
  } cases[] = {
      {{}, 0, 0},                          // untouched: coasting, never accelerating
      {{.left_x = 0.1f}, 0, 0},            // inside the dead zone
      {{.left_x = -1}, 0, -1},             // full left
      {{.left_x = 0.575f}, 0, 0.5f},       // halfway past the dead zone
      {{.trigger_right = 1}, 1, 0},        // full throttle
      {{.trigger_left = 0.5f}, -0.5f, 0},  // brake
      {{.trigger_left = 1, .trigger_right = 1}, 0, 0},
      {{.trigger_right = 0.03f}, 0, 0},  // a resting trigger's noise
  };
  for (const auto& c : cases) {
    const eng::DriveAxes a = eng::pad_axes(c.pad);
    EXPECT_NEAR(a.throttle, c.throttle, 1e-5)
        << c.pad.left_x << " " << c.pad.trigger_left << " " << c.pad.trigger_right;
    EXPECT_NEAR(a.steer, c.steer, 1e-5) << c.pad.left_x;
  }
}

TEST_F(SdlInputTest, KeyWentDownThisFrameOnly) {
  frame({key_event(SDL_KEYDOWN, SDLK_w)});
  EXPECT_TRUE(input_.key_down(eng::Key::W));
  EXPECT_FLOAT_EQ(input_.drive().throttle, 1);
  frame({key_event(SDL_KEYDOWN, SDLK_w, true)});  // auto-repeat is not a new press
  EXPECT_FALSE(input_.key_down(eng::Key::W));
  EXPECT_TRUE(input_.key_held(eng::Key::W));
  frame({key_event(SDL_KEYUP, SDLK_w)});
  EXPECT_TRUE(input_.key_up(eng::Key::W));
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0);
}

// Seven events make five commands: Shift and W make none. The repeated Down counts again, unlike
// key_down, so a held arrow keeps moving. Shift must come before Tab, since it turns Next into
// Previous.
TEST_F(SdlInputTest, KeysBecomeMenuCommands) {
  frame({key_event(SDL_KEYDOWN, SDLK_DOWN), key_event(SDL_KEYDOWN, SDLK_DOWN, true),
         key_event(SDL_KEYDOWN, SDLK_RETURN), key_event(SDL_KEYDOWN, SDLK_ESCAPE),
         key_event(SDL_KEYDOWN, SDLK_LSHIFT), key_event(SDL_KEYDOWN, SDLK_TAB),
         key_event(SDL_KEYDOWN, SDLK_w)});
  // The flag is true for the arrow key alone; the UI uses it to ignore arrows while they steer a
  // car.
  const std::vector<eng::UiCommandEvent> want{{eng::UiCommand::Down, true},
                                              {eng::UiCommand::Down, true},
                                              {eng::UiCommand::Activate, false},
                                              {eng::UiCommand::Back, false},
                                              {eng::UiCommand::Previous, false}};
  EXPECT_EQ(input_.commands(), want);
  frame({});
  EXPECT_TRUE(input_.commands().empty()) << "commands last one frame";
}

// Three events give two actions, as the touch copy is dropped. With a scale of 2, the window point
// 100, 50 becomes 200, 100.
TEST_F(SdlInputTest, MouseIsAPointerInDrawablePixels) {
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
  const auto p = input_.take_pointer_actions();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].kind, eng::PointerAction::Kind::Down);
  EXPECT_EQ(p[0].position, eng::Vec2(200, 100));
  EXPECT_EQ(p[1].kind, eng::PointerAction::Kind::Up);
  EXPECT_TRUE(input_.take_pointer_actions().empty()) << "each action is read once";
}

// The span is 15 % of the 1000 passed in, so 150; moving from 600 to 675 is 75 of it, which steers
// 0.5. The drag begun in buttons mode is kept and counts once the mode changes.
TEST_F(SdlInputTest, DraggedWheelSteersOnlyInWheelMode) {
  devices_->begin_wheel_drag({600, 300}, 1000);
  devices_->move_wheel_drag({675, 300});  // half of the 15 % span
  frame({});
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "buttons mode ignores the wheel";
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
  // As many axes and buttons as SDL's controller enums have, so the enum values can serve as raw
  // indices below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  // SdlInput opens the pad when it handles the plug-in event; until then the lookup by instance ID
  // finds nothing.
  pump();
  ASSERT_EQ(devices_->gamepad_count(), 1);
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
  // S pulls the throttle to -1 against the trigger's 1, and the two add up to 0.
  devices_->handle(key_event(SDL_KEYDOWN, SDLK_s), input_);
  devices_->finish_frame(input_);
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0);
  // No key-up follows for S, so without this it would stay held and spoil the zero throttle
  // checked at the end.
  input_.release_all();

  // The D-pad is still held here, yet only Back is expected: a pad button makes its command when
  // it goes down, not while it stays down.
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_B, 1);
  pump();
  const std::vector<eng::UiCommandEvent> back{{eng::UiCommand::Back, false}};
  EXPECT_EQ(input_.commands(), back) << "B goes back, as Escape does";

  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_START, 1);
  pump();
  const std::vector<eng::UiCommandEvent> start{{eng::UiCommand::Pause, false}};
  EXPECT_EQ(input_.commands(), start);

  // The trigger and X were never let go, so the zeros below can only come from the unplugging.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
  EXPECT_EQ(devices_->gamepad_count(), 0);
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0) << "an unplugged pad stops pressing";
  EXPECT_FALSE(input_.drive().handbrake);
}

}  // namespace

namespace {

SDL_Event tilt_event(float x) {
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.data[0] = x;
  return e;
}

// The last reading before the switch, 2, becomes the neutral. A reading of 4 is then 2 away and
// steers 0.5, so full lock lies 4 from neutral; -10 is 12 away the other way and stops at -1.
TEST_F(SdlInputTest, TiltSteersFromTheNeutralTakenWhenChosen) {
  frame({tilt_event(2.0f)});  // the player holds the device a little tilted
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "tilt counts only in tilt mode";
  devices_->set_drive_mode(eng::DriveMode::Tilt);
  frame({});
  EXPECT_FLOAT_EQ(input_.drive().steer, 0) << "the pose at the choice is straight ahead";
  frame({tilt_event(4.0f)});
  EXPECT_NEAR(input_.drive().steer, 0.5f, 1e-5);
  frame({tilt_event(-10.0f)});
  EXPECT_FLOAT_EQ(input_.drive().steer, -1) << "clamped";
  EXPECT_FLOAT_EQ(input_.drive().throttle, 0) << "tilting never accelerates";
}

}  // namespace

namespace {

// Y is passed on as a key press without a hold: key_down is true for the frame while key_held
// stays false, though the button is still down.
TEST_F(SdlInputTest, ThePadsYIsTheResetKey) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(js, nullptr);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_Y, 1);
  pump();
  EXPECT_TRUE(input_.key_down(eng::Key::R));
  EXPECT_FALSE(input_.key_held(eng::Key::R)) << "one reset per press";
  // The fixture keeps no list of pads, so each test detaches its own, and the last pump lets
  // SdlInput see it go.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
}

}  // namespace

namespace {

struct RumbleSeen {
  int calls = 0;
  Uint16 low = 0, high = 0;
};

// Called by SDL with desc.userdata; returning 0 reports success.
int record_rumble(void* userdata, Uint16 low, Uint16 high) {
  auto* seen = static_cast<RumbleSeen*>(userdata);
  ++seen->calls;
  seen->low = low;
  seen->high = high;
  return 0;
}

TEST_F(SdlInputTest, ARumbleRequestReachesThePadsMotorOnce) {
  // SDL keeps a bare pointer to this, so it has to outlive the pad, which is detached before the
  // test ends.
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
  // Asked for between frames, so the request must survive the begin_frame of the next pump.
  input_.rumble(0.5f, 0.25f);
  pump();
  EXPECT_EQ(seen.calls, 1);
  // Half of 65535 is 32767.5, and the tolerance of 2 covers the rounding. Both motors get the
  // first argument; 0.25 scales neither.
  EXPECT_NEAR(seen.low, 32768, 2);
  EXPECT_NEAR(seen.high, 32768, 2);
  pump();
  EXPECT_EQ(seen.calls, 1) << "one request, one rumble";
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
}

}  // namespace
