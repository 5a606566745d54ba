#pragma once
// A list of argument-less listeners, raised in the order they were added. Buttons raise one
// on click; scenes bind the game's operations to them.
#include <functional>
#include <vector>

namespace eng {

class Event {
 public:
  using Listener = std::function<void()>;

  // Returns an id for remove.
  int add(Listener listener) {
    listeners_.push_back({next_id_, std::move(listener)});
    return next_id_++;
  }
  void remove(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void clear() { listeners_.clear(); }
  std::size_t size() const { return listeners_.size(); }

  void raise() const {
    // A listener may change the list (or destroy what owns it); raise a copy.
    auto copy = listeners_;
    for (auto& e : copy) e.fn();
  }
  void operator()() const { raise(); }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int next_id_ = 1;
};

}  // namespace eng
