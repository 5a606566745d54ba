/*
 * Drives a game without a window by feeding it frames of one fixed length, so simulated time
 * depends on the number of frames and not on the machine. The constructor hooks into the game's
 * log and input polling; the stepping methods then run frames, and queued keys and script commands
 * reach the game through that polling hook. Waiting is measured on the game's real clock, which
 * goes on even when the time scale is 0.
 */
#include "tests/support/harness.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/presentation.h"
#include "engine/input/ui_input.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace test {

Harness::Harness(HarnessDef def) : step_(def.step) {
  game_ = std::make_unique<eng::GameWithModels>(store_, eng::GameDef{.seed = def.seed});
  game_->log().set_echo(def.echo_log);
  game_->set_service(std::make_unique<eng::UiMeshes>()).build = def.label_meshes;
  game_->set_service(std::make_unique<eng::Presentation>()).shown = def.label_meshes;
  game_->log().add_sink([this](std::string_view line) { logs_.emplace_back(line); });
  game_->poll_input = [this](eng::Game& g) {
    // Script time is the real time since play_script plus one step, so a poll with the clock still
    // at the origin hands over one step, not zero.
    if (script_) script_->apply(g, g.clock().real_ns() + eng::to_nanos(step_) - script_origin_);
    // Releases come before new presses, so a key queued again for this frame goes up and then down
    // instead of staying held.
    for (eng::Key k : keys_up_) g.input().release(k);
    keys_up_.clear();
    for (eng::Key k : keys_down_) {
      g.input().press(k);
      keys_up_.push_back(k);
    }
    keys_down_.clear();
    // Read last, so that the UI sees this frame's script commands and keys.
    eng::ui_input(g).read(g);
  };
}

Harness::~Harness() = default;

eng::Scene& Harness::load(const std::function<void(eng::Scene&)>& build, std::string name) {
  game_->load_scene_now(std::move(name), build);
  return game_->scene();
}

void Harness::step(int frames) {
  for (int i = 0; i < frames; ++i) game_->frame(eng::to_nanos(step_));
}

// Whole frames only, so the end may be overshot by part of a step: 0.02 s at 1/60 runs two frames.
// Zero or less runs none.
void Harness::run_seconds(double seconds) {
  const eng::Nanos end = game_->clock().real_ns() + eng::to_nanos(seconds);
  while (game_->clock().real_ns() < end) step();
}

bool Harness::run_until(const std::function<bool()>& pred, double max_seconds) {
  const eng::Nanos end = game_->clock().real_ns() + eng::to_nanos(max_seconds);
  while (game_->clock().real_ns() < end) {
    step();
    // A condition that already holds still costs one frame, and with a limit of 0 it is not
    // checked at all.
    if (pred()) return true;
  }
  return false;
}

void Harness::play_script(std::string_view script_text) {
  std::istringstream in{std::string(script_text)};
  eng::ScriptError err{};
  auto cmds = eng::parse_script(in, err);
  // Thrown before script_ is touched, so a bad script leaves an earlier one playing.
  if (!cmds) throw std::invalid_argument("script line " + std::to_string(err.line) + ": " + err.message);
  script_ = std::make_unique<eng::ScriptPlayer>(std::move(*cmds));
  script_origin_ = game_->clock().real_ns();
}

bool Harness::click(std::string_view name, std::string* why) {
  return eng::ui_input(*game_).press(*game_, name, why);
}

void Harness::press_key(eng::Key key) {
  // Only queued here; the poll inside step presses it, and the release waits for the next frame's
  // poll.
  keys_down_.push_back(key);
  step();
}

eng::Object& ui_canvas(eng::Scene& scene, const std::string& name, int sort_order) {
  auto& o = scene.create(name);
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.size = {0, 0};
  o.add<eng::Canvas>().sort_order = sort_order;
  return o;
}

eng::Button& ui_button(eng::Object& parent, const std::string& name, eng::Vec2 centre, eng::Vec2 size) {
  auto& o = parent.scene().create(name, &parent);
  auto& r = o.add<eng::RectTransform>();
  // Both anchors sit on one corner, so nothing stretches and size is the full size of the button.
  r.anchor_min = r.anchor_max = {0, 0};
  r.anchored_position = centre;
  r.size = size;
  o.add<eng::Image>();
  return o.add<eng::Button>();
}

bool Harness::logged(std::string_view line) const { return count_logged(line) > 0; }

// Counts lines equal to the whole text; a part of a line does not match.
std::size_t Harness::count_logged(std::string_view line) const {
  return static_cast<std::size_t>(std::count(logs_.begin(), logs_.end(), line));
}

const std::vector<eng::SoundPlay>& Harness::plays() const {
  // Static, so the returned reference stays valid when there is no null mixer; counts are then 0.
  static const std::vector<eng::SoundPlay> none;
  auto* nm = game_->audio().null_mixer();
  return nm ? nm->plays() : none;
}

std::size_t Harness::count_plays(std::string_view clip) const {
  const auto& p = plays();
  return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [&](auto& s) { return s.clip == clip; }));
}

}  // namespace test
