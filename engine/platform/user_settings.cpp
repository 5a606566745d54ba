#include "engine/platform/user_settings.h"

#include <fstream>
#include <sstream>

namespace eng {

std::vector<SettingDef> settings_table(UserSettings& s) {
  const auto volume = [](std::string_view key, std::string_view what, float* f) {
    return SettingDef{"audio", key, what, f, 0, 1};
  };
  return {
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
  };
}

UserSettings load_user_settings(const std::filesystem::path& path) {
  UserSettings s;
  s.file = path;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return s;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    s.problems.push_back({0, "cannot read " + path.string() + "; using the defaults"});
    return s;
  }
  s.problems = parse_settings(text.str(), settings_table(s));
  return s;
}

bool save_user_settings(const std::filesystem::path& path, const UserSettings& s, std::string& error) {
  UserSettings copy = s;
  UserSettings defaults;
  const std::string text = format_settings(
      settings_table(copy), settings_table(defaults),
      "Drift Missions settings. Edit freely while the game is closed: a value it cannot use is\n"
      "reported with its line when the game starts and its default is used instead.\n"
      "Progress (coins, cars, levels) is kept elsewhere, in progress.db.");
  return write_file_atomically(path, text, error);
}

}  // namespace eng
