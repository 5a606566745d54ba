/*
 * Runs timed work against the game's clock: coroutines, delayed calls and real-time deliveries.
 * Sequences and delayed calls are heap entries that are only marked dead when they end, so work
 * started or stopped from inside a walk does not shift what the walk is reading; compact() frees
 * the dead ones between walks. The frame number stored in an entry holds new or newly suspended
 * work back until a later frame. Deliveries instead leave their list before any of them runs.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace eng {

Scheduler::Scheduler(const Clock& clock, Log& log) : clock_(&clock), log_(&log) {}

// SeqEntry holds a bare coroutine handle that frees nothing by itself, so without clear() the
// suspended coroutines would leak.
Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  for (auto& e : seqs_)
    if (e->handle) e->handle.destroy();
  seqs_.clear();
  invokes_.clear();
  deliveries_.clear();
}

// ---- Sequences ----

void Scheduler::start_sequence(Component& owner, std::string name, Sequence seq) {
  // From here the handle is owned by hand, so the refusal below has to destroy it. A fresh
  // coroutine is still at its initial suspension, and a refused one has run none of its body.
  Sequence::Handle h = seq.release();
  if (!h) return;
  if (owner.destroyed_ || !owner.object().active_in_hierarchy()) {
    // As engines do: a sequence cannot start on an inactive object.
    log_->line("Sequence '" + name + "' not started: its object '" + owner.object().name() + "' is inactive");
    h.destroy();
    return;
  }
  auto e = std::make_unique<SeqEntry>();
  e->owner = &owner;
  e->name = std::move(name);
  e->handle = h;
  SeqEntry& ref = *e;
  seqs_.push_back(std::move(e));
  resume(ref);
}

void Scheduler::resume(SeqEntry& e) {
  e.running = true;
  auto& promise = e.handle.promise();
  promise.wait = WaitKind::None;
  e.handle.resume();
  e.running = false;
  // An exception from the body is kept in the promise, which lives in the coroutine's frame, so it
  // has to be reported before kill() destroys that frame.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      log_->line("Sequence '" + e.name + "' failed: " + ex.what());
    } catch (...) {
      log_->line("Sequence '" + e.name + "' failed");
    }
    kill(e);
    return;
  }
  if (e.handle.done() || e.stop_requested) {
    kill(e);
    return;
  }
  park(e);
}

// Targets count from the clock at suspension, not from the previous target, so lateness adds up: a
// one-second wait due at 1.00 s but resumed at 1.02 s makes a following one-second wait end at
// 2.02 s.
void Scheduler::park(SeqEntry& e) {
  auto& promise = e.handle.promise();
  e.wait = promise.wait;
  e.frame = clock_->frame();
  const Nanos wait = to_nanos(std::max(0.0, promise.wait_seconds));
  if (e.wait == WaitKind::Game) e.target = clock_->game_ns() + wait;
  if (e.wait == WaitKind::Real) e.target = clock_->real_ns() + wait;
  if (e.wait == WaitKind::None) e.wait = WaitKind::NextFrame;  // a bare co_await of something else
}

void Scheduler::kill(SeqEntry& e) {
  if (e.handle) e.handle.destroy();
  e.handle = {};
  e.dead = true;
}

void Scheduler::run_sequences() {
  walking_ = true;
  const std::size_t n = seqs_.size();
  for (std::size_t i = 0; i < n; ++i) {
    SeqEntry& e = *seqs_[i];
    if (e.dead || e.running || e.frame >= clock_->frame()) continue;
    bool due = false;
    switch (e.wait) {
      case WaitKind::Game:
        due = clock_->game_ns() >= e.target;
        break;
      case WaitKind::Real:
        due = clock_->real_ns() >= e.target;
        break;
      case WaitKind::NextFrame:
      case WaitKind::None:
        due = true;
        break;
    }
    if (due) resume(e);
  }
  walking_ = false;
}

void Scheduler::stop_sequences(const Component* owner, std::string_view name, bool all_names) {
  for (auto& e : seqs_) {
    if (e->dead || e->owner != owner || (!all_names && e->name != name)) continue;
    // A coroutine cannot be destroyed while it is executing; the flag makes resume() kill it once
    // it next suspends.
    if (e->running)
      e->stop_requested = true;
    else
      kill(*e);
  }
}

void Scheduler::end_sequences_of(const Component* owner) { stop_sequences(owner, {}, true); }

bool Scheduler::sequence_running(const Component* owner, std::string_view name) const {
  return std::any_of(seqs_.begin(), seqs_.end(), [&](auto& e) {
    return !e->dead && !e->stop_requested && e->owner == owner && e->name == name;
  });
}

std::size_t Scheduler::running_sequence_count() const {
  return static_cast<std::size_t>(
      std::count_if(seqs_.begin(), seqs_.end(), [](auto& e) { return !e->dead; }));
}

// ---- Delayed calls ----

void Scheduler::invoke(Component& owner, std::string name, double seconds, std::function<void()> fn) {
  auto e = std::make_unique<InvokeEntry>();
  e->owner = &owner;
  e->name = std::move(name);
  e->target = clock_->game_ns() + to_nanos(std::max(0.0, seconds));
  e->frame = clock_->frame();
  e->fn = std::move(fn);
  invokes_.push_back(std::move(e));
}

// Calls due in the same frame run in the order they were scheduled, whatever their targets.
void Scheduler::run_invokes() {
  walking_ = true;
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    InvokeEntry& e = *invokes_[i];
    if (e.dead || e.frame >= clock_->frame() || clock_->game_ns() < e.target) continue;
    // Marked before the call, so this entry no longer counts as invoking inside fn, which may
    // schedule the same name again.
    e.dead = true;
    auto fn = std::move(e.fn);
    // Delayed calls run whether or not the object is active (only destruction cancels them).
    if (fn) fn();
  }
  walking_ = false;
}

void Scheduler::cancel_invokes(const Component* owner, std::string_view name, bool all_names) {
  for (auto& e : invokes_)
    if (!e->dead && e->owner == owner && (all_names || e->name == name)) e->dead = true;
}

void Scheduler::end_invokes_of(const Component* owner) { cancel_invokes(owner, {}, true); }

bool Scheduler::invoking(const Component* owner, std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](auto& e) { return !e->dead && e->owner == owner && e->name == name; });
}

void Scheduler::compact() {
  if (walking_) return;
  std::erase_if(seqs_, [](auto& e) { return e->dead && !e->running; });
  std::erase_if(invokes_, [](auto& e) { return e->dead; });
}

// ---- Deliveries ----

void Scheduler::deliver_after(double real_seconds, std::function<void()> fn) {
  deliveries_.push_back(
      {clock_->real_ns() + to_nanos(std::max(0.0, real_seconds)), next_delivery_++, std::move(fn)});
}

void Scheduler::run_deliveries() {
  if (deliveries_.empty()) return;
  const Nanos now = clock_->real_ns();
  std::vector<Delivery> due;
  std::vector<Delivery> later;
  for (auto& d : deliveries_) (d.due <= now ? due : later).push_back(std::move(d));
  // Stored before any call runs; assigned afterwards, it would wipe out deliveries that those
  // calls add.
  deliveries_ = std::move(later);
  // The sequence number breaks ties because std::sort is not stable: due times 5, 3, 5 numbered 1,
  // 2, 3 run as 2, 1, 3.
  std::sort(due.begin(), due.end(), [](const Delivery& a, const Delivery& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  // A call may schedule more; those land in deliveries_ and wait for a later frame.
  for (auto& d : due) d.fn();
}

}  // namespace eng
