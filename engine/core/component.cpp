/*
 * Switches a component on and off and passes its destruction to the scene, and its logging,
 * sequences and delayed calls to the game, with itself as their owner.
 */
#include "engine/core/component.h"

#include "engine/core/game.h"
#include "engine/core/scene.h"

namespace eng {

void Component::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  // Stored before the scene is told, and kept even when the checks below return early, as in a
  // scene that isn't live yet.
  enabled_ = enabled;
  Scene& s = scene();
  if (!s.live() || destroyed_ || !object_->active_in_hierarchy()) return;
  if (enabled)
    s.create_and_enable(*this);
  else
    s.disable(*this);
}

void Component::destroy() { scene().mark_destroy(*this); }

void Component::log(std::string_view line) const { game().log().line(line); }

void Component::start_sequence(std::string name, Sequence seq) {
  game().start_sequence(*this, std::move(name), std::move(seq));
}
void Component::stop_sequence(std::string_view name) { game().stop_sequences(this, name, false); }
// An empty name is a valid sequence name, so the flag, not the name, selects all.
void Component::stop_all_sequences() { game().stop_sequences(this, {}, true); }
bool Component::sequence_running(std::string_view name) const { return game().sequence_running(this, name); }

void Component::invoke(std::string name, double seconds, std::function<void()> fn) {
  game().invoke(*this, std::move(name), seconds, std::move(fn));
}
void Component::cancel_invoke(std::string_view name) { game().cancel_invokes(this, name, false); }
void Component::cancel_all_invokes() { game().cancel_invokes(this, {}, true); }
bool Component::invoking(std::string_view name) const { return game().invoking(this, name); }

}  // namespace eng
