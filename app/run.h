#pragma once
#include "app/options.h"

namespace app {

// The overlays the options ask for that every scene shows (--fps), on objects kept across
// scene loads; call once the first scene is loaded.
void add_run_overlays(eng::Game& game, const eng::LaunchOptions& options);

// Runs the game as the options say; returns the process exit status.
int run(const Parsed& parsed);

}  // namespace app
