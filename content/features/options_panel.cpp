/*
 * Shows the user settings as rows of text and changes them in place. Each row is tied to its
 * setting by a key: a button calls step, which edits the value, sends it to the game through apply
 * and rewrites the rows through refresh. The resolution row takes its own path, as it covers two
 * numbers and may first show the launch size. Edits live in memory until Back writes the file.
 */
#include "content/features/options_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/features/controls_panel.h"
#include "content/features/player_settings.h"
#include "content/ui_kit/ui_kit.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/platform/launch_options.h"
#include "engine/replay/state_hash.h"

namespace content {
namespace {

// The key must match one in the settings table, apart from "resolution", which step and value_text
// handle themselves. A step of 0 suits rows that flip or cycle; a float row needs a real one,
// because step divides by it.
struct RowLook {
  const char* key;
  const char* caption;
  float step;  // numbers: one notch
};

// The rows in the order shown; the window's two numbers are one row.
constexpr RowLook kRows[] = {
    {"master_volume", "Master volume", 0.1f},
    {"effects_volume", "Effects volume", 0.1f},
    {"engine_volume", "Engine volume", 0.1f},
    {"music_volume", "Music volume", 0.1f},
    {"steering_sensitivity", "Steering sensitivity", 0.25f},
    {"pad_dead_zone", "Gamepad dead zone", 0.05f},
    {"window_mode", "Window mode", 0},
    {"resolution", "Resolution", 0},
    {"vsync", "VSync", 0},
    {"quality", "Quality (next scene)", 0},
    {"camera_shake", "Camera shake", 0.1f},
    {"text_scale", "Text scale", 0.25f},
    {"colour_blind_palette", "Colour-blind palette", 0},
    {"minimap", "Minimap", 0},
    {"ghost", "Ghost car", 0},
    {"drift_assist", "Drift assist", 0},
};

// The result points into the table passed in, so callers keep that table in a local for as long as
// they use it. An unknown key gives null.
const eng::SettingDef* find_def(const std::vector<eng::SettingDef>& table, const std::string& key) {
  for (const eng::SettingDef& d : table)
    if (d.key == key) return &d;
  return nullptr;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

eng::UserSettings& OptionsPanel::settings() {
  if (auto* s = game().find_service<eng::UserSettings>()) return *s;
  return own_;
}

std::array<int, 2> OptionsPanel::shownResolution() {
  const eng::UserSettings& s = settings();
  const auto* launch = game().find_service<eng::LaunchOptions>();
  // A fullscreen or headless launch has no window size of its own to show, so it falls through to
  // the stored one.
  if (!resolutionStepped_ && launch && launch->window_set && !launch->fullscreen && !launch->headless)
    return {launch->window_width, launch->window_height};
  return {s.window_width, s.window_height};
}

std::string OptionsPanel::value_text(const std::string& key) {
  eng::UserSettings& s = settings();
  if (key == "resolution") {
    const auto [w, h] = shownResolution();
    return std::to_string(w) + "x" + std::to_string(h);
  }
  // The table's fields are pointers to the members of s, so reading or writing through them
  // reaches the settings themselves.
  const auto table = eng::settings_table(s);
  const eng::SettingDef* d = find_def(table, key);
  if (!d) return "";
  char buf[32];
  if (auto* b = std::get_if<bool*>(&d->field)) return **b ? "ON" : "OFF";
  // Must come before the general string case, which would show the quality without its reason.
  if (key == "quality" && !s.quality_reason.empty())
    return upper(s.quality) + " (" + upper(s.quality_reason) + ")";
  if (auto* t = std::get_if<std::string*>(&d->field)) return upper(**t);
  if (auto* i = std::get_if<int*>(&d->field)) return std::to_string(**i);
  // Only float is left by now; std::get would throw on another type. A range within 0 to 1 reads
  // as a percentage, so 0.7 shows "70 %", while a wider one reads as a factor, such as "1.5x".
  const float v = *std::get<float*>(d->field);
  if (d->min == 0 && d->max <= 1)
    std::snprintf(buf, sizeof buf, "%d %%", static_cast<int>(std::lround(v * 100)));
  else
    std::snprintf(buf, sizeof buf, "%.2gx", static_cast<double>(v));
  return buf;
}

// A direction of 0 counts as up. Booleans flip whichever way they are stepped, strings cycle
// through their choices and floats stop at their limits. Int fields are changed here only by the
// resolution row.
void OptionsPanel::step(const std::string& key, int direction) {
  eng::UserSettings& s = settings();
  const int dir = direction < 0 ? -1 : 1;
  if (key == "resolution") {
    // From the size shown: a listed one steps to its neighbour; another (a --window size)
    // to the nearest listed one that way.
    const auto [w, h] = shownResolution();
    const int n = static_cast<int>(std::size(kResolutions));
    int at = -1;
    for (int i = 0; i < n; ++i)
      if (kResolutions[i][0] == w && kResolutions[i][1] == h) at = i;
    if (at >= 0) {
      // Stops at either end of the list, unlike the choices further down, which wrap round.
      at = std::clamp(at + dir, 0, n - 1);
    } else {
      const long area = static_cast<long>(w) * h;
      auto areaOf = [](int i) { return static_cast<long>(kResolutions[i][0]) * kResolutions[i][1]; };
      // Starts at the end of the list in the direction of travel, the answer when no listed size
      // lies beyond the present one. The scans take the first match, so kResolutions must stay
      // sorted by area. From 1400x800, up finds 1600x900 and down finds 1366x768.
      at = dir > 0 ? n - 1 : 0;
      for (int i = 0; i < n; ++i)
        if (dir > 0 && areaOf(i) > area) {
          at = i;
          break;
        }
      for (int i = n - 1; i >= 0 && dir < 0; --i)
        if (areaOf(i) < area) {
          at = i;
          break;
        }
    }
    // Set before refresh, or the row would go on showing the launch size instead of the one just
    // picked.
    resolutionStepped_ = true;
    s.window_width = kResolutions[at][0];
    s.window_height = kResolutions[at][1];
    refresh();
    return;
  }
  const auto table = eng::settings_table(s);
  const eng::SettingDef* d = find_def(table, key);
  if (!d) return;
  float notch = 0.1f;
  for (const RowLook& r : kRows)
    if (key == r.key) notch = r.step;
  if (key == "quality") s.quality_reason.clear();  // the player's own pick from now on
  if (auto* b = std::get_if<bool*>(&d->field)) {
    **b = !**b;
  } else if (auto* t = std::get_if<std::string*>(&d->field)) {
    const auto& c = d->choices;
    auto it = std::find(c.begin(), c.end(), **t);
    // A stored value that is not among the choices counts as the first, so a step up from it lands
    // on the second.
    const long at = it == c.end() ? 0 : it - c.begin();
    const long n = static_cast<long>(c.size());
    // Adding n keeps the index from going negative: with three choices, down from 0 gives (-1 + 3)
    // % 3 = 2, the last.
    if (n > 0) **t = c[static_cast<std::size_t>(((at + dir) % n + n) % n)];
  } else if (auto* f = std::get_if<float*>(&d->field)) {
    // Kept on the notches, so ten steps down from 1 reach exactly 0.
    const float v = std::round((**f + static_cast<float>(dir) * notch) / notch) * notch;
    **f = std::clamp(v, static_cast<float>(d->min), static_cast<float>(d->max));
  }
  apply(key);
  refresh();
}

// The master volume and the bindings are sent whatever the key; the key matters only to
// apply_setting.
void OptionsPanel::apply(const std::string& key) {
  game().audio().set_master(settings().master_volume);
  game().input().set_bindings(settings().bindings());  // the dead zone and, after a reset, the bindings
  apply_setting(game(), settings(), key);
}

void OptionsPanel::refresh() {
  for (Row& r : rows)
    if (r.value) r.value->set_text(value_text(r.key));
}

void OptionsPanel::open() {
  if (panel) panel->set_active(true);
  refresh();
}

void OptionsPanel::ResetDefaults() {
  eng::UserSettings& s = settings();
  // The assignment below overwrites the file path too, so it is kept aside and put back; Back
  // needs it to save. The file on disk is not touched here.
  const std::filesystem::path file = s.file;
  static_cast<eng::UserSettings&>(s) = eng::UserSettings{};
  s.file = file;
  resolutionStepped_ = true;  // the window takes the default size
  apply("");
  refresh();
}

// A failed save is only logged and the screen still closes, with the edits kept in memory. Without
// a file path nothing is written. onClose runs last, once this panel is hidden.
void OptionsPanel::Back() {
  const eng::UserSettings& s = settings();
  if (!s.file.empty()) {
    std::string error;
    if (eng::save_user_settings(s.file, s, error))
      log("Settings saved to " + s.file.string());
    else
      log("Settings not saved: " + error);
  }
  if (panel) panel->set_active(false);
  if (onClose) onClose();
}

void OptionsPanel::on_create() { refresh(); }

OptionsPanel& build_options_panel(eng::Scene& scene) {
  auto& canvas = ui::canvas(scene, "OptionsCanvas", 50);
  auto& options = canvas.add<OptionsPanel>();
  // The buttons capture this raw pointer. They sit beneath the canvas object that holds the
  // component.
  OptionsPanel* o = &options;
  auto& dim = ui::image(canvas, "OptionsPanel", {640, 360, 1280, 720}, {0, 0, 0, 0.55f}, "");
  auto& panel = ui::image(dim.object(), "OptionsBox", {640, 360, 760, 690}, ui::kPanel);
  ui::label(panel.object(), "Heading", {380, 655, 600, 48}, "OPTIONS", 40, ui::kGold);
  // Sixteen rows 36 apart run from 604 down to 64, where the arrows' lower edge is at 48, just
  // above the bottom buttons' top at 46. One more row at this spacing would overlap them.
  float y = 604;
  for (const RowLook& r : kRows) {
    const std::string key = r.key;
    ui::label(panel.object(), std::string("Caption_") + key, {215, y, 340, 34}, r.caption, 22, eng::kWhite,
              eng::TextAlign::MiddleLeft);
    // With the keys, Left and Right on either arrow change the value, as games' option rows do.
    auto stepRow = [o, key](int direction) { o->step(key, direction); };
    ui::button(
        panel.object(), "Opt_" + key + "_Down", {450, y, 48, 32}, "<", [o, key] { o->step(key, -1); },
        ui::kGreyBtn, 22)
        .on_step = stepRow;
    // Left empty here; refresh fills it through the rows list.
    auto& value = ui::label(panel.object(), "Value_" + key, {560, y, 160, 34}, "", 22, ui::kGold);
    ui::button(
        panel.object(), "Opt_" + key + "_Up", {670, y, 48, 32}, ">", [o, key] { o->step(key, 1); },
        ui::kGreyBtn, 22)
        .on_step = stepRow;
    options.rows.push_back({key, value});
    y -= 36;
  }
  ui::button(
      panel.object(), "OptionsReset", {160, 26, 280, 40}, "RESET TO DEFAULTS", [o] { o->ResetDefaults(); },
      ui::kRedBtn, 22);
  // Key and pad bindings on a screen of their own, over this one.
  eng::Ref<ControlsPanel> controls =
      build_controls_panel(scene, [o]() -> eng::UserSettings& { return o->settings(); });
  ui::button(
      panel.object(), "OptionsControls", {405, 26, 190, 40}, "CONTROLS",
      [controls] {
        if (controls) controls->open();
      },
      ui::kBlueBtn, 22)
      .object()
      .set_tag(std::string(eng::kUnrecordedTag));  // takes no part in play, as the screen it opens
  ui::button(
      panel.object(), "OptionsBack", {610, 26, 200, 40}, "BACK", [o] { o->Back(); }, ui::kGreenBtn, 26)
      .back_control = true;  // Escape closes the screen, as BACK does
  dim.object().set_active(false);
  options.panel = dim.object();
  return options;
}

}  // namespace content
