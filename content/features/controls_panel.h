#pragma once
// The controls screen, opened from the options screen: a row per action of play with its
// key, a second key and its gamepad control. Choosing one waits for the next key press (or
// pad button or stick push) and binds it; Escape cancels the wait. A key or pad control
// bound to two actions is shown as a conflict on both rows. RESET TO DEFAULTS restores the
// bindings; BACK returns to the options screen, which saves. Every change reaches the
// input model at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/input/bindings.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/widgets.h"

namespace content {

class ControlsPanel : public eng::Component {
 public:
  // The three bindings of a row.
  enum class Slot { Key, AltKey, Pad };

  eng::Ref<eng::Object> panel;
  std::function<void()> onClose;
  std::function<eng::UserSettings&()> settings;  // the settings edited (the options screen's)

  void open();
  // Starts waiting for the control to bind to action's slot.
  void Choose(eng::Action action, Slot slot);
  void ResetDefaults();
  void Back();
  // What a row's button shows now: "W", "RT", "PRESS A KEY".
  std::string shown(eng::Action action, Slot slot) const;
  // The conflict note of a row ("ALSO BRAKE"), empty without one.
  std::string conflict(eng::Action action) const;
  bool waiting() const { return waiting_.has_value(); }

  struct Row {
    eng::Action action;
    std::array<eng::Ref<eng::Text>, 3> values;
    eng::Ref<eng::Text> conflict;
  };
  std::vector<Row> rows;
  eng::Ref<eng::Text> padHeading;

  void update() override;
  void on_disable() override;

 private:
  struct Waiting {
    eng::Action action;
    Slot slot;
  };
  eng::Bindings bindings() const;
  void store(const eng::Bindings& b);
  void stop_waiting();
  void refresh();
  std::optional<Waiting> waiting_;
  bool waitFresh_ = false;
  eng::InputDevice shownDevice_ = eng::InputDevice::Keyboard;
  eng::PadStyle shownStyle_ = eng::PadStyle::Xbox;
};

// Builds the panel (hidden) on its own canvas above the options screen.
ControlsPanel& build_controls_panel(eng::Scene& scene, std::function<eng::UserSettings&()> settings);

}  // namespace content
