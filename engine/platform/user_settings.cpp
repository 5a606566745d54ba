/*
 * Carries the player's settings between a TOML file and a UserSettings through one table, whose
 * rows point straight at the fields of the struct they were built for. Loading starts from a
 * struct of defaults and lets parse_settings write through those pointers; saving builds the table
 * twice, over the values and over fresh defaults, and formats both into one text. Key and pad
 * bindings are held as scancodes and control names, and are converted to and from Bindings on
 * request. A keep_file flag set while loading later decides whether saving may replace that same
 * file.
 */
#include "engine/platform/user_settings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/input/keys.h"

namespace eng {
namespace {

// Every key a binding may name: what the game knows, less Escape, which backs out of
// menus and cancels a rebinding. 0 stands for no key.
std::vector<int> bindable_scancodes() {
  // Used as the allowed list of the key rows, so a file that names Escape's scancode is reported
  // and that binding keeps its default.
  std::vector<int> out{0};
  for (std::size_t i = 1; i < static_cast<std::size_t>(Key::Count); ++i)
    if (static_cast<Key>(i) != Key::Escape) out.push_back(key_scancode(static_cast<Key>(i)));
  return out;
}

// Zero is answered before any key lookup, so an unbound slot reads "none" beside its number.
std::string scancode_note(int scancode) {
  return scancode == 0 ? "none" : std::string(key_name(key_from_scancode(scancode)));
}

// Counts from 0, unlike the keys above, because nothing is put in by hand first.
std::vector<std::string> pad_control_ids() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(PadControl::Count); ++i)
    out.emplace_back(pad_control_id(static_cast<PadControl>(i)));
  return out;
}

// "throttle", "throttle_alt", ...: kept alive for the table's string_views.
const std::array<std::array<std::string, 2>, kActionCount>& key_setting_names() {
  // Built once, on the first call. Slot 0 is the plain action id and slot 1 the same with "_alt",
  // matching the two columns of key_scancodes.
  static const auto names = [] {
    std::array<std::array<std::string, 2>, kActionCount> n;
    for (std::size_t i = 0; i < kActionCount; ++i) {
      const std::string id(action_id(static_cast<Action>(i)));
      n[i] = {id, id + "_alt"};
    }
    return n;
  }();
  return names;
}

}  // namespace

// Static because it runs as a member initializer: each new UserSettings starts from
// default_bindings() this way, which is what lets a fresh one serve as the defaults.
std::array<std::array<int, 2>, kActionCount> UserSettings::default_key_scancodes() {
  const Bindings b = default_bindings();
  std::array<std::array<int, 2>, kActionCount> out{};
  for (std::size_t i = 0; i < kActionCount; ++i)
    out[i] = {key_scancode(b.keys[i][0]), key_scancode(b.keys[i][1])};
  return out;
}

std::array<std::string, kActionCount> UserSettings::default_pad_controls() {
  const Bindings b = default_bindings();
  std::array<std::string, kActionCount> out;
  for (std::size_t i = 0; i < kActionCount; ++i) out[i] = std::string(pad_control_id(b.pad[i]));
  return out;
}

// A pad name that matches no control becomes PadControl::None, so a bad string unbinds that action
// instead of failing the whole conversion.
Bindings UserSettings::bindings() const {
  Bindings b;
  for (std::size_t i = 0; i < kActionCount; ++i) {
    b.keys[i] = {key_from_scancode(key_scancodes[i][0]), key_from_scancode(key_scancodes[i][1])};
    b.pad[i] = pad_control_from_id(pad_controls[i]).value_or(PadControl::None);
  }
  b.stick_dead_zone = pad_dead_zone;
  return b;
}

// Changes only the fields in memory; the file follows when save_user_settings is called.
void UserSettings::set_bindings(const Bindings& b) {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    key_scancodes[i] = {key_scancode(b.keys[i][0]), key_scancode(b.keys[i][1])};
    pad_controls[i] = std::string(pad_control_id(b.pad[i]));
  }
}

// The rows hold raw pointers into s, so s must outlive the table and stay where it is while the
// table is in use.
std::vector<SettingDef> settings_table(UserSettings& s) {
  const auto volume = [](std::string_view key, std::string_view what, float* f) {
    return SettingDef{"audio", key, what, f, 0, 1};
  };
  // Rows are filled by position: section, key, description, field, min, max, choices. The text
  // settings with choices therefore pass 0, 0 as unused limits just to reach the list. With limits
  // of 0.25 and 4, a steering_sensitivity of 5 is reported and stays at 1.
  std::vector<SettingDef> table{
      volume("master_volume", "Volume of everything, 0 silent to 1 full", &s.master_volume),
      volume("effects_volume", "Volume of pickups, checkpoints and buttons", &s.effects_volume),
      volume("engine_volume", "Volume of the engine and the tyres", &s.engine_volume),
      volume("music_volume", "Volume of the music", &s.music_volume),
      {"controls", "steering_sensitivity", "How quickly the keys and the steering buttons turn the wheels",
       &s.steering_sensitivity, 0.25, 4},
      {"controls", "pad_dead_zone", "Share of the gamepad stick's travel that steers nothing",
       &s.pad_dead_zone, 0, 0.9},
      {"display",
       "window_mode",
       "How the game's window opens",
       &s.window_mode,
       0,
       0,
       {"windowed", "borderless", "fullscreen"}},
      {"display", "window_width", "Window width in pixels (windowed)", &s.window_width, 320, 16384},
      {"display", "window_height", "Window height in pixels (windowed)", &s.window_height, 240, 16384},
      {"display", "vsync", "Wait for the display between frames", &s.vsync},
      {"display",
       "quality",
       "Graphics quality: how much is drawn, never how the game plays",
       &s.quality,
       0,
       0,
       {"low", "medium", "high"}},
      {"display", "camera_shake", "How much the camera shakes on hits, 0 none to 1 full", &s.camera_shake, 0,
       1},
      {"accessibility", "text_scale", "Size of the text on screen, 1 to 2", &s.text_scale, 1, 2},
      {"accessibility", "colour_blind_palette",
       "Zone and checkpoint colours told apart with any colour vision (they also differ in shape)",
       &s.colour_blind_palette},
      {"game", "minimap", "Show the minimap in the corner", &s.minimap},
      {"game", "ghost", "Race against the ghost of your best run", &s.ghost},
      {"game",
       "drift_assist",
       "Steering help in a slide: off, light (some counter-steer) or strong (more, and a yaw limit)",
       &s.drift_assist,
       0,
       0,
       {"off", "light", "strong"}},
      {"game", "first_run_card", "Show the card of controls on the next drive (it turns itself off)",
       &s.first_run_card},
  };
  const auto& names = key_setting_names();
  // Built once, then copied into each key row. The list is stricter than the 0 to 255 range: 41,
  // the USB scancode of Escape, lies inside the range but is not in the list.
  static const std::vector<int> scancodes = bindable_scancodes();
  for (std::size_t i = 0; i < kActionCount; ++i)
    for (std::size_t slot = 0; slot < 2; ++slot)
      table.push_back(
          {.section = "keys",
           .key = names[i][slot],
           .description = slot == 0 ? action_caption(static_cast<Action>(i)) : "Another key for the same",
           .field = &s.key_scancodes[i][slot],
           .min = 0,
           .max = 255,
           .allowed = scancodes,
           .note = scancode_note});
  // Pad rows reuse the plain names of the key rows; the section tells them apart, so one action id
  // appears under both [keys] and [pad].
  static const std::vector<std::string> pads = pad_control_ids();
  for (std::size_t i = 0; i < kActionCount; ++i)
    table.push_back({.section = "pad",
                     .key = names[i][0],
                     .description = action_caption(static_cast<Action>(i)),
                     .field = &s.pad_controls[i],
                     .choices = pads});
  return table;
}

namespace {
// A commented settings file is a few kilobytes.
constexpr std::size_t kMaxSettingsFile = 1 * kMiB;
}  // namespace

UserSettings load_user_settings(const std::filesystem::path& path) {
  UserSettings s;
  s.file = path;
  const FileRead read = read_small_file(path, kMaxSettingsFile, "settings file");
  // A missing file leaves keep_file false, so the first save is free to create it.
  if (read.status == FileReadStatus::Missing) return s;
  if (!read.ok()) {
    // A file that is there but could not be read may still hold the player's settings:
    // saving must not replace it with the defaults. Something that is no settings file at
    // all (a FIFO, a folder, a runaway size) is only reported.
    s.keep_file = read.status == FileReadStatus::Failed;
    s.problems.push_back({0, "cannot read " + read.error + "; using the defaults"});
    return s;
  }
  // A single bad value does not set keep_file. A window_width of 100 is below 320, so it is
  // reported and stays 1280, and the next save writes 1280 over it.
  s.problems = parse_settings(read.bytes, settings_table(s));
  s.keep_file = std::any_of(s.problems.begin(), s.problems.end(),
                            [](const SettingsProblem& p) { return p.whole_file; });
  // Read once more over an empty quality: still empty, the file named none the game can use.
  UserSettings probe;
  // After the first parse, a file that says "medium" and one that names no quality look the same,
  // since "medium" is also the default. Clearing the field first tells them apart. The problems of
  // this second parse are dropped because the first one has already recorded them.
  probe.quality.clear();
  parse_settings(read.bytes, settings_table(probe));
  s.quality_in_file = !probe.quality.empty();
  return s;
}

bool save_user_settings(const std::filesystem::path& path, const UserSettings& s, std::string& error) {
  // Only the path the settings were loaded from is protected; saving to another path goes ahead.
  if (s.keep_file && path == s.file) {
    error = path.string() + " could not be read at the start (see the line told then); it is left as it is";
    return false;
  }
  // settings_table needs a struct it can point into for writing, and s is const, so the table is
  // bound to a copy.
  UserSettings copy = s;
  UserSettings defaults;
  // Both tables come from the same function, so their rows line up one for one, each value with
  // its default.
  const std::string text = format_settings(
      settings_table(copy), settings_table(defaults),
      "Drift Missions settings. Edit freely while the game is closed: a value it cannot use is\n"
      "reported with its line when the game starts and its default is used instead.\n"
      "Progress (coins, cars, levels) is kept elsewhere, in progress.db.\n"
      "Keys are stored by their place on the keyboard (USB scancodes), whatever the layout prints:\n"
      "4-29 A-Z, 30-38 1-9, 39 0, 40 Return, 42 Backspace, 43 Tab, 44 Space, 58-69 F1-F12,\n"
      "79 Right, 80 Left, 81 Down, 82 Up, 224 LeftCtrl, 225 LeftShift, 228 RightCtrl,\n"
      "229 RightShift; 0 for none. Pad controls take SDL's names: a b x y back start\n"
      "leftshoulder rightshoulder lefttrigger righttrigger leftstick rightstick dpup dpdown\n"
      "dpleft dpright leftx rightx lefty righty guide, or none.");
  // Mode 0600 lets only the file's owner read and write it.
  return write_file_atomically(path, text, error, 0600);
}

}  // namespace eng
