#pragma once
// Sequences: a component's timed routines as C++20 coroutines.
//
//   eng::Sequence Countdown() {
//     show(1);
//     co_await eng::wait_real(1.0f);   // unscaled: runs on while time is stopped
//     show(2);
//     co_await eng::wait_game(1.0f);   // scaled by the time scale
//   }
//   start_sequence("Countdown", Countdown());
//
// Starting one runs it at once up to its first wait. Each wait resumes it on the first later
// frame whose game (or real) time has reached the target. The engine owns the coroutine: it
// ends when stopped by name, when its object is deactivated or destroyed, or with its scene.
#include <coroutine>
#include <exception>
#include <utility>

namespace eng {

enum class WaitKind {
  None,       // not waiting (running or finished)
  Game,       // until game time reaches the target
  Real,       // until real time reaches the target
  NextFrame,  // until the next frame
};

class Sequence {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wait_seconds = 0;
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }

  // Hands the coroutine over to the engine's scheduler.
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = kind;
    h.promise().wait_seconds = seconds;
  }
  void await_resume() const noexcept {}
};

// Waits seconds of game time (scaled by the time scale).
inline WaitAwaiter wait_game(double seconds) { return {WaitKind::Game, seconds}; }
// Waits seconds of real time (unscaled).
inline WaitAwaiter wait_real(double seconds) { return {WaitKind::Real, seconds}; }
// Waits until the next frame.
inline WaitAwaiter next_frame() { return {WaitKind::NextFrame, 0}; }

}  // namespace eng
