#pragma once
// The options screen, opened from the main panel and the pause panel: one row per setting
// of settings.toml (read from its table, so a new setting gets its row), each stepped with
// its < and > buttons by pointer, or reached with the arrows, Enter and the pad like every
// other button; RESET TO DEFAULTS, and BACK, which saves the file atomically and closes.
// The volumes, the camera shake and the window rows take effect at once, the quality at
// the next scene.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/widgets.h"

namespace content {

// Window sizes the resolution row steps through.
inline constexpr int kResolutions[][2] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}};

class OptionsPanel : public eng::Component {
 public:
  eng::Ref<eng::Object> panel;
  std::function<void()> onClose;  // after BACK: shows what the panel was opened from

  // Steps a row by its key ("master_volume", "resolution", ...) one notch up or down.
  void step(const std::string& key, int direction);
  void open();
  void ResetDefaults();
  void Back();
  // The settings the panel edits (the game's service; a private copy when there is none).
  eng::UserSettings& settings();
  // What a row shows now ("70 %", "ON", "BORDERLESS", "1920x1080").
  std::string value_text(const std::string& key);

  struct Row {
    std::string key;
    eng::Ref<eng::Text> value;
  };
  std::vector<Row> rows;

  void on_create() override;

 private:
  void refresh();
  // Sends the row key ("" for all of them) where it acts.
  void apply(const std::string& key);
  // The window size the resolution row shows: the window's own when --window opened it at a
  // size of its own, until the row is stepped; settings.toml's otherwise.
  std::array<int, 2> shownResolution();
  eng::UserSettings own_;
  bool resolutionStepped_ = false;
};

// Builds the panel (hidden) on its own canvas above the scene's UI. The Component is on
// the panel's canvas object.
OptionsPanel& build_options_panel(eng::Scene& scene);

}  // namespace content
