#pragma once
// The on-screen drive buttons on a desktop: hidden for a keyboard or gamepad player, shown
// once a touch or mouse press on the screen is seen (never a press the keys make), hidden again as soon as
// keys or a pad drive. Headless (and on a phone) they start shown, as the game was laid out.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace content {

class TouchVisibility : public eng::Component {
 public:
  eng::Ref<eng::Object> touchControls;
  // A desktop window: hidden at the start and switched by what drives. Off, the controls
  // stay as the scene built them (the phone layout; headless runs and tests).
  bool desktop = false;

  bool shown() const { return shown_; }

  void on_start() override;
  void update() override;

 private:
  void set(bool on);
  bool shown_ = true;
};

}  // namespace content
