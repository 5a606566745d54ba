// The engine's frame against a bare loop: a scene of 1,000 objects with 2,000 components
// that each have an update, and 200 sequences waiting. The goal: the median frame costs at
// most 5x a bare loop making the same number of virtual calls, measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"

namespace {

int sink = 0;

class Ticker : public eng::Component {
 public:
  int ticks = 0;
  void update() override { ++ticks; }
};

class Waiter : public eng::Component {
 public:
  eng::Sequence Wait() {
    for (;;) co_await eng::wait_game(1000.0);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  game.load_scene_now("bench", [](eng::Scene& s) {
    for (int i = 0; i < 1000; ++i) {
      auto& o = s.create("o" + std::to_string(i));
      o.add<Ticker>();
      o.add<Ticker>();
      if (i < 200) o.add<Waiter>();
    }
  });
  for (auto* w : game.scene().find_all<Waiter>()) w->start_sequence("Wait", w->Wait());
  game.frame_seconds(1.0 / 60);  // the first frame runs the starts
  for (auto _ : state) game.frame_seconds(1.0 / 60);
  state.counters["components"] = static_cast<double>(game.scene().components().size());
}
BENCHMARK(BM_EngineFrame)->Repetitions(5)->ReportAggregatesOnly(true);

struct Bare {
  virtual ~Bare() = default;
  virtual void update() = 0;
};
struct BareTicker final : Bare {
  int ticks = 0;
  void update() override { ++ticks; }
};

// The same number of virtual calls per frame as the engine's frame makes on components
// (update, late_update, on_gui, and physics_step a frame on average at 60 fps), with no
// engine around them.
void BM_BareLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Bare>> items;
  for (int i = 0; i < 2200; ++i) items.push_back(std::make_unique<BareTicker>());
  for (auto _ : state) {
    for (int pass = 0; pass < 4; ++pass)
      for (auto& b : items) b->update();
    benchmark::ClobberMemory();
  }
  sink += static_cast<BareTicker&>(*items[0]).ticks;
}
BENCHMARK(BM_BareLoop)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
