#pragma once
// The first drive's card: the first time a player reaches the gameplay scene in a window, a
// short card names the controls to drive, drift, reset and pause, and says where the
// missions are. Any key, button, click or touch puts it away, and settings.toml remembers
// that it was seen. It belongs to the window, not to the game: it is drawn over the picture
// and the press that puts it away never reaches the game, so the run, its timers and its
// recording go on as if it were not there. Headless runs, scripts and the autopilot never
// see it.
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/platform/launch_options.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/gui.h"

namespace app {

// Whether this run may show the card at all: a window, played by a person (no script, no
// autopilot), with the card not yet seen.
bool first_run_card_wanted(const eng::LaunchOptions& launch, bool scripted,
                           const eng::UserSettings* settings);

// Whether the game is where the card is shown: the gameplay scene, the player's car driving.
bool first_run_card_due(eng::Game& game);

// The card's lines, the controls named as the device used last names them.
std::vector<std::string> first_run_card_lines(const eng::Input& input);

// Adds the card to gui for a width x height window.
void add_first_run_card(eng::Gui& gui, const eng::Input& input, int width, int height);

// The card was put away: not shown again, written to settings.toml at once. Logs a write that
// failed; the card then stays away for this run only.
void first_run_card_seen(eng::UserSettings& settings, eng::Log& log);

}  // namespace app
