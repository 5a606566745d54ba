#include "engine/core/hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"
#include "engine/ui/gui.h"

namespace {

using Trace = std::vector<std::string>;

class Labelled : public eng::Component {
 public:
  Trace* trace = nullptr;
  std::string label;
  void rec(const char* hook) { trace->push_back(label + ":" + hook); }
};
// Overrides nothing the frame calls: pure data, like a mesh renderer.
class DataOnly : public Labelled {};
class Updates : public Labelled {
 public:
  void update() override { rec("update"); }
};
class LateAndGui : public Labelled {
 public:
  void late_update() override { rec("late"); }
  void on_gui(eng::Gui&) override { rec("gui"); }
};
// Inherits its override from a base between it and Component.
class StepsViaBase : public Updates {
 public:
  void physics_step() override { rec("physics"); }
};
// Switches others on and off from its own update, while the frame walks the update list.
class Toggler : public Labelled {
 public:
  std::vector<std::pair<eng::Component*, bool>> next;  // done at the next update, then forgotten
  void update() override {
    rec("update");
    for (auto [c, on] : next) c->set_enabled(on);
    next.clear();
  }
};
// A private override the type cannot be asked about: still called.
class PrivateUpdate : public Labelled {
 private:
  void update() override { rec("update"); }
};

TEST(Hooks, TheTypeSaysWhichHooksItOverrides) {
  using eng::Hook;
  using eng::hook_bit;
  EXPECT_EQ(eng::hooks_of<DataOnly>(), 0);
  EXPECT_EQ(eng::hooks_of<Updates>(), hook_bit(Hook::Update));
  EXPECT_EQ(eng::hooks_of<LateAndGui>(), hook_bit(Hook::LateUpdate) | hook_bit(Hook::Gui));
  EXPECT_EQ(eng::hooks_of<StepsViaBase>(), hook_bit(Hook::Update) | hook_bit(Hook::PhysicsStep));
  EXPECT_EQ(eng::hooks_of<PrivateUpdate>() & hook_bit(Hook::Update), hook_bit(Hook::Update));
}

// The same scene, changed the same way between frames and from a hook mid-walk, under both
// dispatches: the calls and their order are the same, and the per-hook lists hold only the
// live overriding components.
TEST(Hooks, OnlyOverridersAreCalledInCreationOrderAsTheSceneChanges) {
  std::vector<Trace> traces;
  for (const bool walkAll : {false, true}) {
    SCOPED_TRACE(walkAll ? "every component" : "per-hook lists");
    Trace trace;
    eng::MemoryStore store;
    eng::GameWithModels game(store, {.walk_every_component = walkAll});
    game.log().set_echo(false);
    Labelled* a = nullptr;
    Labelled* b = nullptr;
    Labelled* d = nullptr;
    Toggler* t = nullptr;
    eng::Object* cObject = nullptr;
    auto add = [&]<class T>(eng::Object& o, const char* label) -> T& {
      auto& c = o.add<T>();
      c.trace = &trace;
      c.label = label;
      return c;
    };
    game.load_scene_now("Hooks", [&](eng::Scene& s) {
      add.operator()<DataOnly>(s.create("data"), "data");
      a = &add.operator()<Updates>(s.create("a"), "a");
      b = &add.operator()<LateAndGui>(s.create("b"), "b");
      t = &add.operator()<Toggler>(s.create("t"), "t");
      cObject = &s.create("c");
      add.operator()<StepsViaBase>(*cObject, "c");
      d = &add.operator()<PrivateUpdate>(s.create("d"), "d");
    });
    const auto frame = [&](const char* mark) {
      trace.push_back(mark);
      game.frame_seconds(0.02);  // one physics step a frame
    };
    frame("1");
    b->set_enabled(false);
    frame("2 b disabled");
    b->set_enabled(true);
    cObject->set_active(false);
    frame("3 b back, c inactive");
    cObject->set_active(true);
    b->object().destroy();
    frame("4 c back, b destroyed");
    frame("5");
    add.operator()<Updates>(game.scene().create("e"), "e");
    frame("6 e added");
    frame("7");
    // From t's update, mid-walk: d (later) leaves before its turn, a (earlier) comes back
    // too late for this frame.
    a->set_enabled(false);
    t->next = {{d, false}, {a, true}};
    frame("8 t turns d off, a on");
    // And a later one comes back in time for its turn.
    t->next = {{d, true}};
    frame("9 t turns d on");
    if (!walkAll) {
      const auto names = [&](eng::Hook h) {
        std::string out;
        for (eng::Component* c : game.scene().components_with(h)) out += static_cast<Labelled*>(c)->label;
        return out;
      };
      EXPECT_EQ(names(eng::Hook::Update), "atcde");
      EXPECT_EQ(names(eng::Hook::PhysicsStep), "c");
      EXPECT_EQ(names(eng::Hook::LateUpdate), "");
      EXPECT_EQ(names(eng::Hook::Gui), "");
    }
    traces.push_back(trace);
  }
  // One line a frame.
  // clang-format off
  const Trace expected = {
      "1", "c:physics", "a:update", "t:update", "c:update", "d:update", "b:late", "b:gui",
      "2 b disabled", "c:physics", "a:update", "t:update", "c:update", "d:update",
      "3 b back, c inactive", "a:update", "t:update", "d:update", "b:late", "b:gui",
      "4 c back, b destroyed", "c:physics", "a:update", "t:update", "c:update", "d:update", "b:late", "b:gui",
      "5", "c:physics", "a:update", "t:update", "c:update", "d:update",
      "6 e added", "c:physics", "a:update", "t:update", "c:update", "d:update", "e:update",
      "7", "c:physics", "a:update", "t:update", "c:update", "d:update", "e:update",
      "8 t turns d off, a on", "c:physics", "t:update", "c:update", "e:update",
      "9 t turns d on", "c:physics", "a:update", "t:update", "c:update", "d:update", "e:update",
  };
  // clang-format on

  EXPECT_EQ(traces[0], expected);
  EXPECT_EQ(traces[1], expected);
}

}  // namespace
