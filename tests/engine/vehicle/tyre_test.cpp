#include "engine/vehicle/tyre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "content/scenes/vehicles.h"

namespace {

using eng::tyre;
using eng::TyreParams;

constexpr float kLoad = 3500;

float rad(float deg) { return deg * 3.14159265f / 180; }

// The lateral force over the slip angle, sampled every tenth of a degree up to 60.
struct Curve {
  float peak_deg = 0, peak = 0;
  float at(const TyreParams& p, float deg) const { return -tyre(rad(deg), 0, kLoad, p).lateral; }
  explicit Curve(const TyreParams& p) {
    for (int i = 1; i <= 600; ++i) {
      const float f = at(p, i * 0.1f);
      if (f > peak) {
        peak = f;
        peak_deg = i * 0.1f;
      }
    }
  }
};

// The default tyre and every tyre the game's vehicles carry, front and rear.
std::vector<TyreParams> shipped_tyres() {
  std::vector<TyreParams> tyres{TyreParams{}};
  for (const content::VehicleData& v : content::load_vehicles()) {
    tyres.push_back(v.handling.tyre_front);
    tyres.push_back(v.handling.tyre_rear);
  }
  return tyres;
}

// Every tyre the game ships: a peak at 6 to 10 degrees of slip built over more than 4 of
// them, then a fall to sliding friction of 70 to 90 % of it, never to nothing.
TEST(Tyre, EveryShippedTyrePeaksThenFallsToSlidingFriction) {
  const std::vector<TyreParams> tyres = shipped_tyres();
  for (std::size_t i = 0; i < tyres.size(); ++i) {
    SCOPED_TRACE(i);
    const TyreParams& p = tyres[i];
    const Curve c(p);
    EXPECT_GE(c.peak_deg, 6.f);
    EXPECT_LE(c.peak_deg, 10.5f);
    EXPECT_NEAR(c.peak_deg, eng::peak_slip_angle(p) * 180 / 3.14159265f, 0.3f);
    EXPECT_LT(c.at(p, 4), 0.9f * c.peak) << "the limit comes all at once";
    for (float deg : {30.f, 45.f, 60.f}) {
      EXPECT_GT(c.at(p, deg), 0.7f * c.peak) << deg;
      EXPECT_LT(c.at(p, deg), 0.95f * c.peak) << deg;
    }
    EXPECT_NEAR(c.peak, eng::load_friction(p.Dy, kLoad, p) * kLoad, 0.02f * c.peak);
  }
}

// The table the vehicle steps with gives every shipped tyre's forces to within half a per cent
// of its peak, from grip through the peak to a locked or spinning wheel deep in a slide.
TEST(Tyre, TheTableFollowsTheFormula) {
  const std::vector<TyreParams> tyres = shipped_tyres();
  for (std::size_t i = 0; i < tyres.size(); ++i) {
    SCOPED_TRACE(i);
    const TyreParams& p = tyres[i];
    const eng::TyreTable table = eng::tyre_table(p);
    const float limit = eng::load_friction(std::max(p.Dx, p.Dy), kLoad, p) * kLoad;
    float worst = 0;
    for (float deg = -89; deg <= 89; deg += 0.7f)
      for (float ratio : {-1.f, -0.3f, -0.08f, -0.01f, 0.f, 0.004f, 0.05f, 0.12f, 0.4f, 2.f, 9.f}) {
        const eng::TyreForce exact = tyre(rad(deg), ratio, kLoad, p);
        const eng::TyreForce fast = tyre(rad(deg), ratio, kLoad, table);
        worst = std::max({worst, std::fabs(exact.lateral - fast.lateral),
                          std::fabs(exact.longitudinal - fast.longitudinal)});
      }
    EXPECT_LT(worst, 0.005f * limit);
  }
}

TEST(Tyre, ForcesOpposeTheSlipAndShareOneLimit) {
  const TyreParams p;
  struct Case {
    float angle_deg, ratio;
  };
  const Case cases[] = {{5, 0},    {-5, 0},   {0, 0.05f}, {0, -0.05f},
                        {8, 0.1f}, {-20, -1}, {30, 0.8f}, {3, -0.02f}};
  const float most = eng::load_friction(std::max(p.Dx, p.Dy), kLoad, p) * kLoad;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle_deg << " deg, ratio " << c.ratio);
    const eng::TyreForce f = tyre(rad(c.angle_deg), c.ratio, kLoad, p);
    if (c.angle_deg != 0) {
      EXPECT_LT(f.lateral * c.angle_deg, 0);  // against the slide
    }
    if (c.ratio != 0) {
      EXPECT_GT(f.longitudinal * c.ratio, 0);  // a spinning wheel pushes
    }
    EXPECT_LE(std::hypot(f.longitudinal, f.lateral), most * 1.001f);
  }
  // A spinning wheel in a slide turns the force lengthwise: the throttle takes side grip.
  const float side_grip = tyre(rad(15), 0, kLoad, p).lateral;
  const float side_spinning = tyre(rad(15), 0.5f, kLoad, p).lateral;
  EXPECT_LT(std::fabs(side_spinning), 0.6f * std::fabs(side_grip));
  // A locked wheel slides: its force points against the contact's motion.
  const eng::TyreForce locked = tyre(rad(30), -1, kLoad, p);
  EXPECT_LT(locked.longitudinal, 0);
  EXPECT_LT(locked.lateral, 0);
}

TEST(Tyre, LoadSensitivityAndBadInput) {
  const TyreParams p;
  const float light = -tyre(rad(8), 0, 2000, p).lateral / 2000;
  const float heavy = -tyre(rad(8), 0, 6000, p).lateral / 6000;
  EXPECT_GT(light, heavy * 1.05f);  // a loaded tyre grips less per newton
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const eng::TyreForce f : {tyre(nan, 0, kLoad, p), tyre(0.1f, inf, kLoad, p), tyre(0.1f, 0.1f, nan, p),
                                 tyre(0.1f, 0.1f, -100, p), tyre(0.1f, 0.1f, 0, p)}) {
    EXPECT_EQ(f.longitudinal, 0);
    EXPECT_EQ(f.lateral, 0);
  }
  // Zero slip is no force, and the force near zero is finite and small.
  EXPECT_EQ(tyre(0, 0, kLoad, p).lateral, 0);
  EXPECT_LT(std::fabs(tyre(1e-7f, 1e-7f, kLoad, p).lateral), 1);
}

}  // namespace
