#pragma once
// The player's settings, kept in settings.toml apart from the progress store: volumes,
// controls, display and accessibility. Every setting is declared once, in user_settings.cpp,
// with its default, its limits and the description written into the file. A game-wide
// service, so the engine's backends and the game read the same values.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/input/bindings.h"
#include "engine/platform/settings_file.h"

namespace eng {

struct UserSettings : Service {
  // [audio] 0 silent .. 1 full; the master volume scales the others. The sound switch of
  // the menus still mutes everything.
  float master_volume = 1;
  float effects_volume = 1;
  float engine_volume = 1;
  float music_volume = 1;
  // [controls]
  float steering_sensitivity = 1;  // how fast the keys' steering eases in, 0.25..4
  float pad_dead_zone = 0.15f;     // share of the stick's travel that steers nothing
  // [display]
  std::string window_mode = "windowed";  // "windowed", "borderless" or "fullscreen"
  int window_width = 1280;
  int window_height = 720;
  bool vsync = true;
  std::string quality = "medium";  // "low", "medium" or "high"
  // Whether settings.toml named a quality its reader could use; when it did not, the window
  // picks one that fits the renderer and says why here (OPTIONS shows it) until the player
  // picks one.
  bool quality_in_file = false;
  std::string quality_reason;
  float camera_shake = 1;  // 0 none .. 1 full
  // [accessibility]
  float text_scale = 1;  // 1..2
  bool colour_blind_palette = false;
  // [game]
  bool minimap = true;
  bool ghost = true;
  std::string drift_assist = "light";  // "off", "light" or "strong": the car's help in a slide
  bool first_run_card = true;          // the first drive's card of controls; off once it was seen
  // [keys] each action's two keys by scancode (0 for none); [pad] its pad control by SDL's
  // name. Read through bindings() and changed through set_bindings().
  std::array<std::array<int, 2>, kActionCount> key_scancodes = default_key_scancodes();
  std::array<std::string, kActionCount> pad_controls = default_pad_controls();

  static std::array<std::array<int, 2>, kActionCount> default_key_scancodes();
  static std::array<std::string, kActionCount> default_pad_controls();
  // The stored bindings with the dead zone, as the input model takes them.
  Bindings bindings() const;
  // Stores b's keys and pad controls (its dead zone is pad_dead_zone's business).
  void set_bindings(const Bindings& b);

  // Where these came from, and what was wrong with the file (line and words).
  std::filesystem::path file;
  std::vector<SettingsProblem> problems;
  // The file is there but could not be read (an I/O error, no permission) or is not TOML:
  // it is not replaced by saving, as it holds what the player set.
  bool keep_file = false;
};

// The declared settings, bound to the fields of s.
std::vector<SettingDef> settings_table(UserSettings& s);

// Reads path; a missing file gives the defaults and no problem, a file that cannot be read
// is one problem (line 0). Never throws.
UserSettings load_user_settings(const std::filesystem::path& path);
// Writes the commented file atomically; false with error set on failure.
bool save_user_settings(const std::filesystem::path& path, const UserSettings& s, std::string& error);

}  // namespace eng
