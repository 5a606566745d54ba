/*
 * Puts made-up SDL events on SDL's own queue and checks how poll_events divides them. What
 * concerns the window comes back in WindowEvents: quit, lost focus, typed text, the mouse's drag
 * and whether a press was taken. Keys and pointer actions go through SdlInput into Input, where
 * the tests read them. A frame has a fixed order: begin_frame first, then the events are pushed,
 * then one poll empties the queue. Held keys outlast a frame, so the table tests release them
 * between cases.
 */
#include "engine/sdl/events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The symbol is what the key prints and the scancode is where it sits. They are given apart so
// that a test can make them differ, as with a key that prints z in the place of W.
SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode place, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = place;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// The state is the mask of buttons held during the move. The position stays fixed, because the
// expected drag comes from the relative steps alone.
SDL_Event motion(Uint32 buttons, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = buttons;
  e.motion.x = 100;
  e.motion.y = 100;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// A hidden window on SDL's offscreen driver, whose queue the tests fill.
class PollEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the window is opened, since SDL picks its video driver when video starts.
    // The last argument replaces a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    window_ = eng::Window::open(
        {.width = 320, .height = 200, .resizable = false, .hidden = true, .vsync = false}, error);
    if (!window_) GTEST_SKIP() << "no window: " << error;
    devices_ = std::make_unique<eng::SdlInput>();
    frame({});  // what opening the window queued
  }
  void TearDown() override {
    // The reverse of the order in SetUp, so the devices never outlive the window.
    devices_.reset();
    window_.reset();
  }
  eng::WindowEvents frame(std::vector<SDL_Event> events) {
    // Ends what lasted one frame in the input. After the poll it would wipe out the very events
    // just delivered.
    input_.begin_frame();
    // SDL copies the event into its queue, so the vector may go away afterwards.
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    return eng::poll_events(*window_, *devices_, input_);
  }
  std::unique_ptr<eng::Window> window_;
  std::unique_ptr<eng::SdlInput> devices_;
  eng::Input input_;
};

TEST_F(PollEvents, WhatIsTheWindowsOwnComesBackAndInputGoesToTheDevices) {
  // The events of one frame, then what poll_events must return for them, and last whether W is
  // still held in the input afterwards.
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool quit, focus_lost;
    std::string typed;
    eng::Vec2 drag;
    bool w_held;
  };
  const Case cases[] = {
      {"nothing", {}, false, false, "", {0, 0}, false},
      {"a key goes to the input by its place and is typed as printed",
       {key(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_W)},
       false,
       false,
       "z",
       {0, 0},
       true},
      {"a repeat and a release type nothing",
       {key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W), key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, true),
        key(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W)},
       false,
       false,
       "w",
       {0, 0},
       false},
      {"the keypad's plus and minus print as the main keys do",
       {key(SDL_KEYDOWN, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS),
        key(SDL_KEYDOWN, SDLK_MINUS, SDL_SCANCODE_MINUS),
        key(SDL_KEYDOWN, SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS), key(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1)},
       false,
       false,
       "+--",
       {0, 0},
       false},
      {"the mouse drags only with a button held",
       {motion(0, 50, 50), motion(SDL_BUTTON_LMASK, 3, -2), motion(SDL_BUTTON_RMASK, 4, 1)},
       false,
       false,
       "",
       {7, -1},
       false},
      {"focus lost lets go of every key, also one pressed before it in the same frame",
       {key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W), window_event(SDL_WINDOWEVENT_FOCUS_LOST)},
       false,
       true,
       "w",
       {0, 0},
       false},
      {"the window's close", {window_event(SDL_WINDOWEVENT_CLOSE)}, true, false, "", {0, 0}, false},
      {"the session's quit", {quit()}, true, false, "", {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case of z in the place of W ends with the key down; without this it would still be held
    // in the next case.
    input_.release_all();
    const eng::WindowEvents got = frame(c.events);
    // True only if nothing else is waiting in the queue, which is why SetUp runs an empty frame
    // first.
    EXPECT_EQ(got.any, !c.events.empty());
    EXPECT_EQ(got.quit, c.quit);
    EXPECT_EQ(got.focus_lost, c.focus_lost);
    EXPECT_EQ(got.typed, c.typed);
    // Relative steps add up over the frame: (3, -2) and (4, 1) give (7, -1). The step of (50, 50)
    // without a button is left out.
    EXPECT_EQ(got.drag, c.drag);
    EXPECT_EQ(input_.key_held(eng::Key::W), c.w_held);
  }
}

TEST_F(PollEvents, ATakenPressReachesNeitherTheDevicesNorTheInput) {
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 10;
  click.button.y = 10;
  // The expected w_held tells whether a W press got through: it is false where W itself was taken
  // and true where an earlier press was taken in its stead.
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool taken, w_held;
  };
  const Case cases[] = {
      {"a key's press is taken", {key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W)}, true, false},
      {"only the first press: the next one goes on",
       {key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W)},
       true,
       true},
      {"a click is a press too", {click, key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W)}, true, true},
      {"a repeat or a release is no press",
       {key(SDL_KEYDOWN, SDLK_s, SDL_SCANCODE_S, true), key(SDL_KEYUP, SDLK_s, SDL_SCANCODE_S)},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input_.release_all();
    input_.begin_frame();
    for (SDL_Event e : c.events) SDL_PushEvent(&e);
    // Goes both ways: true asks for the next press to be taken, and poll_events sets it to false
    // once it has one. With only a repeat and a release in the frame it stays true, still waiting.
    bool take = true;
    const eng::WindowEvents got = eng::poll_events(*window_, *devices_, input_, &take);
    EXPECT_EQ(got.press_taken, c.taken);
    EXPECT_EQ(take, !c.taken);
    EXPECT_EQ(input_.key_held(eng::Key::W), c.w_held);
    EXPECT_FALSE(input_.key_held(eng::Key::A)) << "the taken key";
    EXPECT_TRUE(input_.take_pointer_actions().empty()) << "the taken click";
  }
}

TEST_F(PollEvents, PointerPositionsAreDrawablePixels) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 40;
  down.button.y = 30;
  frame({down});
  // Taking the actions also removes them from the input, so they are kept here for the checks
  // below.
  const std::vector<eng::PointerAction> actions = input_.take_pointer_actions();
  ASSERT_EQ(actions.size(), 1u);
  // The offscreen driver has no high-DPI scale: points are pixels.
  EXPECT_EQ(window_->width(), window_->point_width());
  EXPECT_EQ(actions[0].kind, eng::PointerAction::Kind::Down);
  EXPECT_EQ(actions[0].position, eng::Vec2(40, 30));
}

}  // namespace
