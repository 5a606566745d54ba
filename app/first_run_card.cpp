/*
 * Decides when the controls card may appear, builds its text and lays it out over the window.
 * first_run_card_wanted judges the run as a whole and first_run_card_due the game's present state.
 * add_first_run_card takes its text from first_run_card_lines and styles each line by its
 * position, so the two must change together. first_run_card_seen clears the setting that
 * first_run_card_wanted reads.
 */
#include "app/first_run_card.h"

#include <cmath>

#include "content/features/control_prompts.h"
#include "content/scenes/scenes.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "game/GameController.h"

namespace app {

bool first_run_card_wanted(const eng::LaunchOptions& launch, bool scripted,
                           const eng::UserSettings* settings) {
  // A null settings pointer means no card; it is tested before the field is read.
  return !launch.headless && !scripted && !launch.autopilot && settings && settings->first_run_card;
}

bool first_run_card_due(eng::Game& game) {
  // has_scene comes first because the scene's name is read right after it.
  if (!game.has_scene() || game.scene().name() != content::kGameplayScene) return false;
  const GameController* gc = game.scene().find_first<GameController>();
  return gc && gc->AllControls && gc->AllControls->active_in_hierarchy();
}

std::vector<std::string> first_run_card_lines(const eng::Input& input) {
  using content::expand_prompts;
  return {
      "HOW TO DRIVE",
      expand_prompts(input, "{throttle} / {brake}   drive and brake, reverse"),
      expand_prompts(input, "{steer_left} / {steer_right}   steer"),
      expand_prompts(input, "{handbrake}   handbrake: drift through corners for points"),
      expand_prompts(input, "{reset}   reset the car onto the road      {pause}   pause"),
      "Drive into a glowing zone to start a mission.",
      "Press any key or click to drive",
  };
}

void add_first_run_card(eng::Gui& gui, const eng::Input& input, int width, int height) {
  const float s = eng::CanvasSpace::of_screen(static_cast<float>(width), static_cast<float>(height)).scale;
  // Sizes are in canvas units times s, so the card keeps its proportions in any window. At s = 1
  // the seven lines end about 269 units down, leaving some 60 of the 330 free; another plain line
  // takes 30.45.
  const float w = 720 * s, h = 330 * s;
  const float x = (static_cast<float>(width) - w) / 2, y = (static_cast<float>(height) - h) / 2;
  gui.box({0, 0, static_cast<float>(width), static_cast<float>(height), {0, 0, 0, 0.35f}});
  gui.box({x, y, w, h, {0.06f, 0.07f, 0.11f, 0.95f}});
  const std::vector<std::string> lines = first_run_card_lines(input);
  const eng::Color gold{1.f, 0.8f, 0.25f, 1}, soft{0.85f, 0.88f, 0.95f, 1};
  float at = y + 18 * s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Written as additions because the sizes are unsigned: lines.size() - 2 would wrap round for a
    // shorter list.
    const bool heading = i == 0, zone = i + 2 == lines.size(), last = i + 1 == lines.size();
    const float size = (heading ? 34 : zone ? 24 : last ? 18 : 21) * s;
    if (zone || last) at += 10 * s;
    gui.label(x + 30 * s, at, w - 60 * s, size * 1.4f, lines[i], static_cast<int>(std::lround(size)),
              heading || zone ? gold
              : last          ? eng::Color{0.7f, 0.74f, 0.82f, 1}
                              : soft,
              heading || zone || last ? eng::TextAlign::Center : eng::TextAlign::MiddleLeft);
    at += size * 1.45f;
  }
}

void first_run_card_seen(eng::UserSettings& settings, eng::Log& log) {
  // Cleared in memory first, so the card stays away for this run even without a settings file or
  // when the write fails.
  settings.first_run_card = false;
  if (settings.file.empty()) return;
  std::string error;
  if (!eng::save_user_settings(settings.file, settings, error)) log.warn("Settings not saved: " + error);
}

}  // namespace app
