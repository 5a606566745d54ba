#pragma once
// Input scripts: one command a line, "<seconds> <command> [args]", '#' starts a comment.
//   2.5 click StartMissionClick   a pointer press and release at the centre of the button on
//                                 the active object of that name (what is on top takes it)
//   3   key Escape                the key goes down (and up again) in one frame
//   3   hold W / release W        the key is held until released
//   4   drive 1 -0.5              throttle and steer, each -1..1, until changed
//   9   quit                      ends the run
// Times are seconds of real time since the start, in non-decreasing order.
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/input/input.h"

namespace eng {

class Game;

struct ScriptCommand {
  enum class Kind { Click, Key, Hold, Release, Drive, Handbrake, Quit };
  Nanos at;
  Kind kind;
  std::string name;  // object name for Click
  Key key = Key::Unknown;
  float throttle = 0, steer = 0;
  bool on = false;  // Handbrake
  int line = 0;
};

struct ScriptError {
  int line;
  std::string message;
};

// Parses a whole script. On the first malformed line returns nullopt and sets error.
std::optional<std::vector<ScriptCommand>> parse_script(std::istream& in, ScriptError& error);

// Plays a parsed script into a game: call apply once per frame in the input step, after the
// clock of the previous frame; commands whose time has come run in order.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  // now: real time the frame about to run will reach.
  void apply(Game& game, Nanos now);
  bool finished() const { return next_ >= commands_.size(); }
  // Told the name of each button the script pressed (a recording keeps them).
  std::function<void(std::string_view name)> on_click;

 private:
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::vector<Key> release_next_;
};

}  // namespace eng
