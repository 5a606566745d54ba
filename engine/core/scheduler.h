#pragma once
// The game's one scheduler of timed work, advanced by the frame:
// - sequences: coroutines owned by a component, resumed on the first later frame whose game
//   or real time has reached their wait (frame step 7); they end with their object's
//   deactivation or destruction;
// - delayed calls: a component's operation, once, after seconds of game time (step 7);
//   only destruction cancels them;
// - deliveries: work handed to the main thread once some real time has passed (step 1), how
//   the simulated platform services answer "later"; those due in the same frame run in the
//   order of their due time, then of scheduling.
// Work scheduled while a kind runs waits for a later frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/sequence.h"

namespace eng {

class Component;
class Log;

class Scheduler {
 public:
  Scheduler(const Clock& clock, Log& log);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs seq at once up to its first wait. A sequence cannot start on an inactive object:
  // that is logged and seq is dropped.
  void start_sequence(Component& owner, std::string name, Sequence seq);
  void stop_sequences(const Component* owner, std::string_view name, bool all_names);
  bool sequence_running(const Component* owner, std::string_view name) const;
  void end_sequences_of(const Component* owner);
  std::size_t running_sequence_count() const;

  void invoke(Component& owner, std::string name, double seconds, std::function<void()> fn);
  void cancel_invokes(const Component* owner, std::string_view name, bool all_names);
  bool invoking(const Component* owner, std::string_view name) const;
  void end_invokes_of(const Component* owner);

  // fn runs at the start of the first frame after real_seconds of real time (0: the next).
  void deliver_after(double real_seconds, std::function<void()> fn);
  std::size_t pending_deliveries() const { return deliveries_.size(); }

  // The frame's steps.
  void run_deliveries();
  void run_sequences();
  void run_invokes();
  // Drops finished entries; does nothing while a kind is being run.
  void compact();
  // Ends everything (the game's teardown).
  void clear();

 private:
  struct SeqEntry {
    Component* owner;
    std::string name;
    Sequence::Handle handle;
    WaitKind wait = WaitKind::None;
    Nanos target = 0;
    std::int64_t frame = 0;  // frame of the suspension: resumes only on a later one
    bool running = false;
    bool stop_requested = false;
    bool dead = false;
  };
  struct InvokeEntry {
    Component* owner;
    std::string name;
    Nanos target;
    std::int64_t frame;
    std::function<void()> fn;
    bool dead = false;
  };
  struct Delivery {
    Nanos due;
    std::uint64_t seq;
    std::function<void()> fn;
  };

  void resume(SeqEntry& e);
  void park(SeqEntry& e);
  void kill(SeqEntry& e);

  const Clock* clock_;
  Log* log_;
  std::vector<std::unique_ptr<SeqEntry>> seqs_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;
  std::vector<Delivery> deliveries_;
  std::uint64_t next_delivery_ = 1;
  bool walking_ = false;
};

}  // namespace eng
