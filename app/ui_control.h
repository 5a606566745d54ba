#pragma once
// The controls of the 2D layer as a player reaches them: pointer presses on widgets (hit-
// tested topmost first; the widget's components get pointer down at the press and pointer
// up at the release, and a button clicks when released over itself), the keyboard/gamepad
// focus moving between buttons, and the full-screen ad's close control, which takes every
// press while an ad is on screen.
#include <vector>

#include "engine/core/game.h"
#include "engine/input/sdl_input.h"
#include "engine/render/ui_batch.h"

namespace app {

class UiControl {
 public:
  // Enabled buttons on active objects with a rectangle under an active canvas, in draw
  // order (the last one is drawn on top).
  static std::vector<eng::Button*> reachable_buttons(eng::Scene& scene);
  // What a pointer can land on, in draw order: objects with a rectangle that carry an
  // enabled button or an enabled image that is a raycast target (an image blocks what lies
  // under it, as a panel does).
  static std::vector<eng::Object*> pointer_targets(eng::Scene& scene);

  // A press at window pixels; true when it landed on a control (or the ad took it), so it
  // is not the start of an on-screen wheel drag.
  bool pointer_down(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view);
  void pointer_up(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view);
  // A menu command from the keys or a gamepad. Arrow keys move the focus only while
  // menu_navigation holds (they steer otherwise); Tab, Enter and the D-pad always do.
  void command(eng::Game& game, eng::UiCommand command, bool from_arrow_keys = false);

  // Whether arrows and Enter steer the focus: not while the player can drive.
  static bool menu_navigation(eng::Game& game);

  // For drawing: the button held under the pointer and the focus (shown once the keys or a
  // gamepad have been used, hidden again by the pointer).
  eng::UiState state(eng::Game& game);
  const eng::Button* focused() const { return focus_.get(); }

 private:
  eng::Object* hit(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) const;
  void move_focus(eng::Game& game, eng::UiCommand direction);

  eng::Ref<eng::Object> pressed_object_;
  eng::Ref<eng::Button> pressed_;
  eng::Ref<eng::Button> focus_;
  bool show_focus_ = false;
};

}  // namespace app
