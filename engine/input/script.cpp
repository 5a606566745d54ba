/*
 * Turns script text into a list of timed commands, then plays that list into the game's Input
 * frame by frame. Parsing checks argument counts, ranges and time order up front, so playback does
 * no checking of its own beyond whether a click landed. Playback keeps a position in the list and
 * the keys to let go on the next call, which is why a key tap needs a further call to end.
 */
#include "engine/input/script.h"

#include <cmath>
#include <sstream>

#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/input/ui_input.h"
#include "engine/ui/widgets.h"

namespace eng {
namespace {

bool parse_float(const std::string& s, float& out) {
  std::istringstream in(s);
  in >> out;
  // eof holds only if the number used up the whole word: "1.5x" stops at the x and is refused.
  return !in.fail() && in.eof() && std::isfinite(out);
}

// Latest time a script may name: far past any run, and well inside the clock's 64-bit
// nanoseconds, which end near 9.2e9 s (a later time would wrap in the conversion).
constexpr double kMaxScriptSeconds = 1e9;

bool parse_seconds(const std::string& s, double& out) {
  std::istringstream in(s);
  in >> out;
  return !in.fail() && in.eof() && std::isfinite(out) && out >= 0 && out <= kMaxScriptSeconds;
}

}  // namespace

std::optional<std::vector<ScriptCommand>> parse_script(std::istream& in, ScriptError& error) {
  std::vector<ScriptCommand> out;
  std::string raw;
  int line_no = 0;
  Nanos last = 0;
  // Captures line_no by reference, so the error carries the line being read when it is called. The
  // nullopt it returns converts to the function's result.
  auto fail = [&](std::string msg) {
    error = {line_no, std::move(msg)};
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    // Cuts at the first # anywhere, even inside a word, so an object name can't contain one.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.empty()) continue;
    double seconds = 0;
    if (!parse_seconds(w[0], seconds)) return fail("'" + w[0] + "' is not a time in seconds from 0 to 1e9");
    if (w.size() < 2) return fail("a command is missing after the time");
    ScriptCommand c{};
    c.at = to_nanos(seconds);
    c.line = line_no;
    // Equal times pass and keep their order in the file; apply relies on this sorting.
    if (c.at < last) return fail("times must not go backwards");
    last = c.at;
    const std::string& cmd = w[1];
    // n counts the arguments after the time and the command: "4 drive 1 -0.5" has four words, so
    // want(2) holds.
    auto want = [&](std::size_t n) { return w.size() == n + 2; };
    if (cmd == "click") {
      if (!want(1)) return fail("click takes one object name");
      c.kind = ScriptCommand::Kind::Click;
      c.name = w[2];
    } else if (cmd == "key" || cmd == "hold" || cmd == "release") {
      if (!want(1)) return fail(cmd + " takes one key name");
      auto k = key_from_name(w[2]);
      if (!k) return fail("unknown key '" + w[2] + "'");
      c.kind = cmd == "key"    ? ScriptCommand::Kind::Key
               : cmd == "hold" ? ScriptCommand::Kind::Hold
                               : ScriptCommand::Kind::Release;
      c.key = *k;
    } else if (cmd == "drive") {
      if (!want(2)) return fail("drive takes THROTTLE and STEER");
      if (!parse_float(w[2], c.throttle) || c.throttle < -1 || c.throttle > 1)
        return fail("throttle must be a number from -1 to 1");
      if (!parse_float(w[3], c.steer) || c.steer < -1 || c.steer > 1)
        return fail("steer must be a number from -1 to 1");
      c.kind = ScriptCommand::Kind::Drive;
    } else if (cmd == "handbrake") {
      // w[2] exists only once want(1) has passed, so that test must stay first.
      if (!want(1) || (w[2] != "on" && w[2] != "off")) return fail("handbrake takes on or off");
      c.kind = ScriptCommand::Kind::Handbrake;
      c.on = w[2] == "on";
    } else if (cmd == "quit") {
      if (!want(0)) return fail("quit takes no arguments");
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    out.push_back(std::move(c));
  }
  return out;
}

void ScriptPlayer::apply(Game& game, Nanos now) {
  Input& input = game.input();
  // A "key" press lasts one frame: it went down in the last frame, it goes up now.
  for (Key k : release_next_) input.release(k);
  // Letting go comes before this call's commands, so the same key can be tapped again now; keys
  // added below wait for the next call.
  release_next_.clear();
  // Stops at the first command still in the future. After a long frame several may be due, and
  // they all run in this one call.
  while (next_ < commands_.size() && commands_[next_].at <= now) {
    const ScriptCommand& c = commands_[next_++];
    switch (c.kind) {
      case ScriptCommand::Kind::Click: {
        // A pointer press at the button's centre: what lies on top there takes it.
        std::string why;
        // A failed click is logged and the script goes on; on_click hears only of clicks that
        // worked, and may be left unset.
        if (!ui_input(game).press(game, c.name, &why))
          game.log().line("script line " + std::to_string(c.line) + ": click " + c.name + ": " + why);
        else if (on_click)
          on_click(c.name);
        break;
      }
      case ScriptCommand::Kind::Key:
        input.press(c.key);
        release_next_.push_back(c.key);
        break;
      case ScriptCommand::Kind::Hold:
        input.press(c.key);
        break;
      case ScriptCommand::Kind::Release:
        input.release(c.key);
        break;
      case ScriptCommand::Kind::Drive:
        input.set_drive(c.throttle, c.steer);
        break;
      case ScriptCommand::Kind::Handbrake:
        input.set_handbrake(c.on);
        break;
      // Doesn't leave the loop: later commands already due still run in this call.
      case ScriptCommand::Kind::Quit:
        game.request_quit(0);
        break;
    }
  }
}

}  // namespace eng
