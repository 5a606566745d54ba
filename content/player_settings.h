#pragma once
// Where settings.toml's presentation rows act: the quality level, the camera shake and the
// effects, engine and music volumes go into the game's PresentationSettings, from which the
// mixer's buses and the scenes' cameras and effects read them. The command line fixes what
// it names for the run; a row changed in the options screen acts from then on (the volumes
// and the shake at once, the quality from the next scene on).
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/fx/quality.h"
#include "engine/platform/user_settings.h"
#include "engine/vehicle/vehicle.h"

namespace content {

// What the command line set for this run, which the file then leaves alone.
struct PresentationOverrides {
  bool quality = false;
  bool camera_shake = false;
};

// The buses at their designed levels (VolumeMix's defaults) times the player's volume for
// each; the buttons' clicks follow the effects volume.
eng::VolumeMix volume_mix(const eng::UserSettings& s);

// The file's quality, shake and volumes copied into p, except what fixed names. A quality
// the file cannot name leaves p's.
void fill_presentation(eng::PresentationSettings& p, const eng::UserSettings& s,
                       PresentationOverrides fixed = {});

// After the options screen changed the row key ("music_volume", "quality", ... or "" for
// every row): copies it into the game's PresentationSettings and sends it on at once where
// it can act at once; the drift assist goes to the scene's player-driven vehicles.
void apply_setting(eng::Game& game, const eng::UserSettings& s, std::string_view key);

// The drift assist the file names (light for anything else).
eng::DriftAssist drift_assist(const eng::UserSettings& s);

// Sends the game's PresentationSettings to the mixer's buses and the scene's cameras.
void apply_presentation(eng::Game& game);

}  // namespace content
