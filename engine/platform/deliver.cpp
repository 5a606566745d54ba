#include "engine/platform/deliver.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace eng {
namespace {

// One pump is posted per frame while anything is pending, so an idle game posts nothing.
class DeliveryQueue : public Service {
 public:
  explicit DeliveryQueue(Game& game) : game_(&game) {}

  void add(Nanos due, std::function<void()> fn) {
    pending_.push_back({due, next_seq_++, std::move(fn)});
    if (!pump_posted_) post_pump();
  }

 private:
  struct Item {
    Nanos due;
    std::uint64_t seq;
    std::function<void()> fn;
  };

  void post_pump() {
    pump_posted_ = true;
    game_->post([this] { pump(); });
  }

  void pump() {
    pump_posted_ = false;
    const Nanos now = game_->clock().real_ns();
    std::vector<Item> due;
    std::vector<Item> later;
    for (auto& item : pending_) (item.due <= now ? due : later).push_back(std::move(item));
    pending_ = std::move(later);
    std::sort(due.begin(), due.end(),
              [](const Item& a, const Item& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    // A call may schedule more; those land in pending_ and wait for a later frame.
    for (auto& item : due) item.fn();
    if (!pending_.empty() && !pump_posted_) post_pump();
  }

  Game* game_;
  std::vector<Item> pending_;
  std::uint64_t next_seq_ = 1;
  bool pump_posted_ = false;
};

}  // namespace

void deliver_after(Game& game, double real_seconds, std::function<void()> fn) {
  DeliveryQueue* queue = game.find_service<DeliveryQueue>();
  if (!queue) queue = &game.set_service(std::make_unique<DeliveryQueue>(game));
  const Nanos due = game.clock().real_ns() + to_nanos(std::max(0.0, real_seconds));
  queue->add(due, std::move(fn));
}

}  // namespace eng
