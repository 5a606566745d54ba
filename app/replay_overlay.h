#pragma once
// What the replay viewer draws over the replayed picture, in the window's own pixels: a
// small REPLAY badge (the run's time, the speed, the keys) and, at the end, a card that offers
// to watch again or to go back (to exit, for a replay started from the command line). The
// replayed game never sees any of it: it is added to the immediate pass after the frame and
// taken away after the picture.
#include <functional>
#include <string>

#include "engine/core/game.h"
#include "engine/core/math.h"
#include "engine/ui/gui.h"

namespace app {

struct ReplayView {
  double seconds = 0;  // the run's real time so far
  double rate = 1;     // times the recorded pace
  bool paused = false;
  bool finished = false;
  bool free_camera = false;
  bool exits = false;  // started from the command line: leaving ends the program
};

enum class ReplayChoice {
  None,   // nothing chosen
  Again,  // watch the recording again from the start
  Leave,  // back to the game watched from, or out of the program
};

// Minutes, seconds and hundredths, as the mission timer reads: "00:10:85", "12:04:00".
std::string run_clock(double seconds);

// Adds the badge, and the end card once finished, to gui for a width x height window.
void add_replay_overlay(eng::Gui& gui, const ReplayView& view, int width, int height);

// The end card's control under window point at; None before the end or off its controls.
ReplayChoice end_card_choice(const ReplayView& view, int width, int height, eng::Vec2 at);

// Runs draw with the game's UI laid out for a width x height window (a recording keeps the
// screen it was made on, which the replayed presses need), then gives the recorded size back.
void with_window_layout(eng::Game& game, int width, int height, const std::function<void()>& draw);

}  // namespace app
