/*
 * Checks the particle pool, the ring of skid-mark quads and the quality levels through their
 * public calls alone. Test particles carry an id in their size field, so a test can emit a
 * sequence, step the pool and compare the ids of the slots still alive. Skid marks are laid as
 * points along a wheel's path, and the tests read back the quads that join them. Each pool or ring
 * is built inside the test that uses it, so no state passes between tests.
 */
#include "engine/fx/particles.h"

#include <gtest/gtest.h>

#include "engine/fx/quality.h"
#include "engine/fx/skid_marks.h"

namespace {

using eng::Particle;
using eng::ParticleKind;
using eng::ParticlePool;
using eng::SkidMarks;
using eng::Vec3;

Particle tagged(float id, float life = 5) {
  Particle p;
  p.size = id;  // the test's mark of which emission this is
  p.life = life;
  return p;
}

std::vector<float> alive_ids(const ParticlePool& pool) {
  std::vector<float> ids;
  for (const Particle& p : pool.slots())
    if (p.alive()) ids.push_back(p.size);
  // Slot order depends on which slots were reused, so the ids are sorted and the tests compare
  // only which particles survive.
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(ParticlePool, AFullRingReusesTheOldestEmittedAndNeverPassesItsCap) {
  ParticlePool pool(4);
  // Six emissions into four slots: 5 and 6 take the places of 1 and 2, which leaves 3 to 6.
  for (int i = 1; i <= 6; ++i) pool.emit(tagged(static_cast<float>(i)));
  EXPECT_EQ(pool.alive_count(), 4);
  EXPECT_EQ(alive_ids(pool), (std::vector<float>{3, 4, 5, 6}));
}

TEST(ParticlePool, FreedSlotsAreTakenBeforeAnyLiveParticleIsReplaced) {
  ParticlePool pool(4);
  pool.emit(tagged(1, 0.5f));  // dies first
  for (int i = 2; i <= 4; ++i) pool.emit(tagged(static_cast<float>(i)));
  // One second is longer than particle 1's life of 0.5 but shorter than the others' 5, so exactly
  // one slot comes free.
  pool.step(1.f);
  EXPECT_EQ(pool.alive_count(), 3);
  pool.emit(tagged(5));
  EXPECT_EQ(alive_ids(pool), (std::vector<float>{2, 3, 4, 5}));
  pool.emit(tagged(6));  // full again: the oldest live one (2) goes
  EXPECT_EQ(alive_ids(pool), (std::vector<float>{3, 4, 5, 6}));
}

TEST(ParticlePool, FlightIsTheSameAtThirtyAndAtOneHundredFortyFourFramesASecond) {
  for (ParticleKind kind : {ParticleKind::Smoke, ParticleKind::Spark, ParticleKind::Confetti}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Vec3 ends[2];
    const int rates[2] = {30, 144};
    for (int r = 0; r < 2; ++r) {
      ParticlePool pool(1);
      Particle p;
      p.kind = kind;
      p.velocity = {4, 3, 0};
      p.life = 10;
      pool.emit(p);
      // Both runs cover one second, as 30 steps of 1/30 s or 144 steps of 1/144 s, and the life of
      // 10 keeps the particle alive throughout.
      for (int i = 0; i < rates[r]; ++i) pool.step(1.f / static_cast<float>(rates[r]));
      ends[r] = pool.slots()[0].position;
    }
    // One second of flight; semi-implicit steps differ by a few centimetres at most.
    EXPECT_NEAR(ends[0].x, ends[1].x, 0.05f);
    EXPECT_NEAR(ends[0].y, ends[1].y, 0.15f);
  }
}

TEST(ParticlePool, ZeroTimeHoldsEveryParticleStillAndNoLifeIsNeverEmitted) {
  ParticlePool pool(8);
  Particle p;
  p.velocity = {1, 0, 0};
  pool.emit(p);
  pool.emit(tagged(2, 0));
  EXPECT_EQ(pool.alive_count(), 1);
  // The velocity of 1 along x would show up in the position if a zero step let any time through.
  pool.step(0);
  EXPECT_EQ(pool.slots()[0].position, Vec3(0));
  EXPECT_FLOAT_EQ(pool.slots()[0].age, 0);
}

TEST(SkidMarks, AStripJoinsEdgeToEdgeAndStartsAfreshAfterALiftOrATeleport) {
  SkidMarks m(16);
  const Vec3 across(1, 0, 0);
  m.lay(0, {0, 0, 0}, across, 0.2f, 1, 0);  // first edge: nothing drawn yet
  EXPECT_EQ(m.count(), 0);
  m.lay(0, {0, 0, 0.1f}, across, 0.2f, 1, 0);  // closer than the spacing: skipped
  EXPECT_EQ(m.count(), 0);
  m.lay(0, {0, 0, 1}, across, 0.2f, 1, 0);
  m.lay(0, {0, 0, 2}, across, 0.2f, 1, 0);
  ASSERT_EQ(m.count(), 2);
  EXPECT_EQ(m.quads()[1].from_left, m.quads()[0].to_left);
  // The 0.2 passed to lay reaches out to both sides of the point, so an edge is 0.4 wide.
  EXPECT_NEAR(m.quads()[0].to_right.x - m.quads()[0].to_left.x, 0.4f, 1e-5f);
  EXPECT_GT(m.quads()[0].to_left.y, 0.f) << "marks sit above the road";

  m.lift(0);
  m.lay(0, {0, 0, 3}, across, 0.2f, 1, 0);  // starts a new strip: no quad bridging the gap
  EXPECT_EQ(m.count(), 2);
  m.lay(0, {0, 0, 9}, across, 0.2f, 1, 0);  // 6 m in one step: a teleport, no quad
  EXPECT_EQ(m.count(), 2);
  m.lay(1, {5, 0, 9}, across, 0.2f, 1, 0);  // another wheel's strip is its own
  m.lay(0, {0, 0, 10}, across, 0.2f, 1, 0);
  // Only wheel 0 adds a quad here: the point at z = 9 became the first edge of its new strip,
  // while wheel 1 has laid just one edge.
  EXPECT_EQ(m.count(), 3);
  EXPECT_FLOAT_EQ(m.quads()[2].from_left.z, 9.f);
}

TEST(SkidMarks, TheRingKeepsItsCapacityAndMarksFadeOverTheirLastSeconds) {
  SkidMarks m(4);
  // Ten points one unit apart make nine quads, from z 0-1 to z 8-9, and the ring keeps four of
  // them.
  for (int i = 0; i < 10; ++i) m.lay(0, {0, 0, static_cast<float>(i)}, {1, 0, 0}, 0.2f, 0.8f, 0);
  EXPECT_EQ(m.count(), 4);
  float newest = 0;
  for (int i = 0; i < m.count(); ++i)
    newest = std::max(newest, m.quads()[static_cast<std::size_t>(i)].to_left.z);
  EXPECT_FLOAT_EQ(newest, 9.f);

  m.lifetime = 40;
  m.fade_time = 10;
  const eng::SkidQuad& q = m.quads()[0];
  // Opacity holds at the laid 0.8 until 40 - 10 = 30, then falls evenly to 0 at 40. At 35 half the
  // fade is over, which leaves 0.4, and past the lifetime it stays at 0 instead of going negative.
  const struct { float now, opacity; } cases[] = {{0, 0.8f}, {30, 0.8f}, {35, 0.4f}, {40, 0}, {90, 0}};
  for (const auto& c : cases) EXPECT_NEAR(m.opacity(q, c.now), c.opacity, 1e-5f) << c.now;
}

TEST(Quality, NamesRoundTripAndEachLevelDrawsAtLeastWhatTheOneBelowDoes) {
  for (eng::Quality q : {eng::Quality::Low, eng::Quality::Medium, eng::Quality::High})
    EXPECT_EQ(eng::quality_from_name(eng::quality_name(q)), q);
  // Names must match exactly: a capital letter or a short form is refused, as is an empty name.
  for (const char* bad : {"", "Medium", "ultra", "med"}) EXPECT_FALSE(eng::quality_from_name(bad)) << bad;
  const auto low = eng::quality_budget(eng::Quality::Low), mid = eng::quality_budget(eng::Quality::Medium),
             high = eng::quality_budget(eng::Quality::High);
  EXPECT_EQ(low.shadow_size, 0);
  EXPECT_GT(mid.shadow_size, 0);
  EXPECT_LT(low.particle_cap, mid.particle_cap);
  EXPECT_LT(mid.particle_cap, high.particle_cap);
  EXPECT_GT(high.msaa_samples, 0);
}

}  // namespace
