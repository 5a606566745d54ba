#pragma once
#include "app/options.h"

namespace app {

// The overlays the options ask for that every scene shows (--fps), on objects kept across
// scene loads; call once the first scene is loaded.
void add_run_overlays(eng::Game& game, const eng::LaunchOptions& options);

struct SaveNoticeDef {
  bool not_saved = false;         // the progress could not be opened for saving at the start
  eng::Log* store_log = nullptr;  // where the progress store tells of its saves, if not the game's log
};
// The on-screen notice of saves that fail and work again (content/save_notice.h), kept
// across scene loads; call once the first scene is loaded.
void add_save_notice(eng::Game& game, const SaveNoticeDef& def);

// Runs the game as the options say; returns the process exit status.
int run(const Parsed& parsed);

}  // namespace app
