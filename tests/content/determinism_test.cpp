// A whole scripted run hashes the same every time: same seed, same inputs, same frames.
#include <gtest/gtest.h>

#include "content/bot/autopilot.h"
#include "content/scenes/scenes.h"
#include "engine/core/hash.h"
#include "engine/replay/state_hash.h"
#include "engine/store/store.h"
#include "tests/support/harness.h"

namespace {

// Plays 40 seconds of the gameplay scene with the autopilot and hashes every object's
// world placement and every stored key.
std::uint64_t run_hash(std::uint64_t seed) {
  test::Harness h({.seed = seed, .label_meshes = false});
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  h.scene().create("Autopilot").add<content::Autopilot>();
  h.run_seconds(40);
  eng::Hash64 hash;
  for (eng::Object* root : h.scene().roots()) {
    std::vector<eng::Object*> stack{root};
    while (!stack.empty()) {
      eng::Object* o = stack.back();
      stack.pop_back();
      const eng::Vec3 p = o->transform().position();
      const eng::Quat q = o->transform().rotation();
      const bool active = o->active_in_hierarchy();
      hash.add(p), hash.add(q), hash.add(active);
      for (eng::Object* c : o->transform().children()) stack.push_back(c);
    }
  }
  for (const auto& [key, value] : h.store().all()) {
    hash.add(key), hash.add(value);
  }
  return hash.value();
}

// The end state of one seeded autopilot run, pinned: a change that alters the simulation
// (physics, the rules, the autopilot, the content) changes this figure and must say so by
// updating it, with the reason in its commit.
constexpr std::uint64_t kGoldenRunHash = 0x2ff64117dc0c9f67ULL;

TEST(Determinism, TheSeededRunEndsInThePinnedState) {
  const std::uint64_t hash = run_hash(11);
  EXPECT_EQ(hash, kGoldenRunHash) << "end state hash 0x" << std::hex << hash
                                  << ": the simulation changed; pin the new figure if that is intended";
}

TEST(Determinism, TheSameSeedAndInputsGiveABitEqualRun) {
  const std::uint64_t a = run_hash(11);
  EXPECT_EQ(a, run_hash(11));
  // The seed picks the spawn spot, so another seed is another run.
  EXPECT_NE(a, run_hash(12));
}

// Whether a run's frames are shown changes nothing of play: the maps, the smoke and marks and
// the camera's wall check are skipped when they are not, and are left out of the state hash.
TEST(Determinism, AShownRunAndAnUnshownOneEndInTheSameState) {
  const auto end_state = [](bool shown) {
    test::Harness h({.seed = 11, .label_meshes = shown});
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    h.scene().create("Autopilot").add<content::Autopilot>();
    h.run_seconds(60);
    return eng::hash_game_state(h.game());
  };
  EXPECT_EQ(end_state(true), end_state(false));
}

}  // namespace
