#pragma once
// The replay menu: a REPLAYS button on the main panel opens the list of the recent runs and
// personal bests kept in the replays folder, each with its level, vehicle, date and time.
// WATCH asks the app to play one in the window, through the game's following camera or a
// free one (the CAMERA button). The rows come from this machine's files, so they carry the
// state hash's unrecorded tag: a run that opened the menu replays alike anywhere.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/object.h"

namespace content {

// Where the replays are and what the player asked to watch; without this service the
// menu says there are none (headless runs, replays, tests without files).
struct ReplayLibrary : eng::Service {
  std::filesystem::path dir;
  struct Watch {
    std::filesystem::path file;
    bool follow = true;  // the game's following camera; false: a free camera
  };
  std::optional<Watch> pending;  // taken by the window's run loop between frames
  bool follow = true;            // the camera the next WATCH uses
};

struct ReplayEntry {
  std::filesystem::path file;
  bool best = false;    // a personal best (else one of the recent runs)
  std::string level;    // "fire-3", or "free roam" when no mission was completed
  std::string vehicle;  // the vehicle's name
  std::string date;     // "2026-12-23 17:15" (UTC)
  std::string time;     // the level's time, or the run's length
};

// The recordings of dir that load, personal bests first, each group newest first. Files
// that do not load are left out. vehicle_names maps the recorded SelectedCar to a name.
std::vector<ReplayEntry> list_replays(const std::filesystem::path& dir,
                                      const std::vector<std::string>& vehicle_names);

// The REPLAYS button on the main panel and the list's panel over canvas.
void build_replay_menu(eng::Object& canvas, eng::Object& main_panel, std::vector<std::string> vehicle_names);

}  // namespace content
