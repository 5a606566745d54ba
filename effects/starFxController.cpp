#include "effects/starFxController.h"

#include "engine/core/game.h"
#include "engine/input/input.h"

eng::Ref<starFxController> starFxController::myStarFxController;

void starFxController::set_star(std::size_t index, bool shown) {
  // Entries past the array or left unset are skipped: a short row must not stop the panel.
  if (index < starFX.size() && starFX[index]) starFX[index]->set_active(shown);
}

void starFxController::on_create() {
  myStarFxController = this;
  for (std::size_t i = 0; i < starFX.size(); ++i) set_star(i, false);
}

void starFxController::on_enable() { Reset(); }

void starFxController::Reset() {
  for (std::size_t i = 0; i < 3; ++i) set_star(i, false);
  currentEa = 0;
  isEnd = false;
  currentDelay = delay;
}

void starFxController::update() {
  if (!isEnd) {
    currentDelay -= game().clock().delta();
    if (currentDelay <= 0) {
      // Past ea counts as the end too: a negative ea, or one lowered mid-reveal, must not
      // keep the reveal counting forever.
      if (currentEa >= ea) {
        isEnd = true;
        currentEa = 0;
        currentDelay = delay;
      } else {
        // Overshoot of this frame is dropped: the next interval starts from this frame.
        currentDelay = delay;
        if (currentEa >= 0) set_star(static_cast<std::size_t>(currentEa), true);
        ++currentEa;
      }
    }
  }
  if (game().input().key_down(eng::Key::Down)) Reset();
}
