#include "content/features/scene_fx.h"

#include <gtest/gtest.h>

#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::object;

int alive(const eng::FxField& fx, eng::ParticleKind kind) {
  int n = 0;
  for (const eng::Particle& p : fx.particles.slots()) n += p.alive() && p.kind == kind;
  return n;
}

// The cues watch the mission and throw their particles: a burst at each checkpoint passed
// (at the checkpoint), confetti once the completion panel shows. They change nothing else.
TEST(MissionFxCues, ABurstAtEachCheckpointPassedAndConfettiOnCompletion) {
  test::Harness h;
  GameController& gc = gameplay_test::build(h, {.withAds = false});
  eng::FxField& fx = content::add_scene_fx(h.scene());
  h.scene().create("Cues").add<content::MissionFxCues>().controller = gc;
  gc.MissionType = 2;  // the power course of five
  gc.StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc.isRunning; }, 10));
  h.step();
  EXPECT_EQ(fx.particles.alive_count(), 0) << "nothing before the first checkpoint";

  auto touch = [&](int i) {
    const std::string name = "Power0/cp" + std::to_string(i);
    object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, name));
    h.step();
    return object(h, name).transform().position();
  };
  int before = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const eng::Vec3 at = touch(i);
    const int now = alive(fx, eng::ParticleKind::Sparkle);
    EXPECT_GE(now - before, 40) << "a burst for this checkpoint";
    // The newest sparkles start at the checkpoint passed (a step of flight away).
    float nearest = 1e9f;
    for (const eng::Particle& p : fx.particles.slots())
      if (p.alive() && p.kind == eng::ParticleKind::Sparkle && p.age < 0.05f)
        nearest = std::min(nearest, glm::length(p.position - at));
    EXPECT_LT(nearest, 2.5f);
    before = now;
    h.run_seconds(2);  // the burst dies down before the next
    before = alive(fx, eng::ParticleKind::Sparkle);
  }
  EXPECT_EQ(alive(fx, eng::ParticleKind::Confetti), 0);
  touch(4);
  ASSERT_TRUE(h.run_until([&] { return gc.CompletePanel && gc.CompletePanel->active_in_hierarchy(); }, 20));
  h.step();
  const int confetti = alive(fx, eng::ParticleKind::Confetti);
  EXPECT_GE(confetti, 200);
  h.run_seconds(0.5);
  EXPECT_LE(alive(fx, eng::ParticleKind::Confetti), confetti) << "one shower, not one a frame";
}

}  // namespace
