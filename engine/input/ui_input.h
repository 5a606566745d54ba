#pragma once
// The one way into the 2D layer. Pointer presses, touch, the focus keys, the gamepad's menu
// buttons and scripted clicks all end in the same hit test: the topmost pointer target under
// the point takes the press. A picture inside a button (an icon, a star, a lock) passes its
// press to that button; a picture that is no part of a button (a panel's backdrop) takes the
// press itself and so blocks what lies under it.
//
// Positions are screen pixels, origin top left, on the screen the game's Gui reports; the
// canvas maps them to its reference space with one scale for both axes (CanvasSpace), the
// same placement the widgets are drawn at.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace eng {

class UiInput : public Service {
 public:
  // What a pointer can land on, in draw order (the last is on top): objects with a
  // rectangle under an active canvas that carry an enabled button or an enabled image that
  // is a raycast target.
  static std::vector<Object*> pointer_targets(Scene& scene);
  // The object that takes a press at reference point ref: the topmost target there, or the
  // nearest button it is part of. Null when nothing is there.
  static Object* hit(Scene& scene, Vec2 ref);
  // Enabled buttons that a press at their centre reaches (neither hidden nor covered), in
  // draw order.
  static std::vector<Button*> reachable_buttons(Scene& scene);
  // Whether this one button is among them: one hit test rather than one for every button.
  static bool reachable(Scene& scene, const Button& button);
  // Reference point of a button's centre.
  static Vec2 centre(const Button& button);

  // Screen pixels to reference pixels and back, on the game's screen (canvas_space).
  static Vec2 to_reference(Game& game, Vec2 screen);
  static Vec2 to_screen(Game& game, Vec2 ref);

  // A press at screen point at; true when it landed on a control, so it is not the start
  // of an on-screen wheel drag. The target's components get pointer down now.
  bool pointer_down(Game& game, Vec2 at);
  // The release: pointer up on what the press reached, and the click when it is let go over
  // the same control and the button is interactable.
  void pointer_up(Game& game, Vec2 at);

  // What a press and release at one point did.
  struct Tap {
    Object* took = nullptr;  // what took the press; null when it landed on nothing
    bool clicked = false;    // a button's click ran
  };
  // A press and release at screen point at, in one go.
  Tap tap(Game& game, Vec2 at);
  // Presses the button on the active object named name at its centre, as a pointer would.
  // Refused (nothing clicks) when the object is missing or hidden, has no enabled button,
  // is covered by another object, or is not interactable; why then says so.
  bool press(Game& game, std::string_view name, std::string* why = nullptr);

  // Takes the pointer actions waiting in the game's input and puts each through the hit
  // test: a down is pointer_down, an up pointer_up. Returns, in order, what no control
  // took (a down that landed on nothing, every move and up), for an on-screen wheel drag.
  std::vector<PointerAction> read_pointer(Game& game);
  // Reads the frame's input, the pointer actions not yet read and then the menu commands,
  // and carries them out; runners call it once a frame after the devices and scripts have
  // fed the input.
  void read(Game& game);
  // One menu command. Arrow keys move the focus only while menu_navigation holds (they steer
  // otherwise); Tab, Enter and the D-pad always do. Back (Escape, the pad's B) presses the
  // topmost back control that can be pressed; Pause (the pad's Start) presses the pause
  // button while it is shown.
  void command(Game& game, UiCommand command, bool from_arrow_keys = false);
  // Whether arrows steer the focus: not while the player drives.
  static bool menu_navigation(Game& game);

  // For drawing: the button held under the pointer and the focus (shown once the keys or a
  // gamepad have been used, hidden again by the pointer).
  const Button* pressed() const { return pressed_.get(); }
  const Button* focused(Game& game) const;

 private:
  bool release(Game& game, Vec2 at);  // true when the button clicked
  void move_focus(Game& game, UiCommand direction);
  Tap tap_button(Game& game, const Button& button);

  Ref<Object> pressed_object_;
  Ref<Button> pressed_;
  Ref<Button> focus_;
  bool show_focus_ = false;
};

// The game's UiInput, made on first use.
UiInput& ui_input(Game& game);

}  // namespace eng
