#include "engine/vehicle/tyre.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace eng {
namespace {

// The Magic Formula's shape without D: 0 at 0, 1 at the peak.
float shape(float x, float B, float C, float E) {
  const float bx = B * x;
  return std::sin(C * std::atan(bx - E * (bx - std::atan(bx))));
}

// Where shape() peaks: C atan(phi) = pi/2 with phi = B x - E (B x - atan(B x)). For E = 0
// that is x = tan(pi / 2C) / B; a few Newton steps on phi(x) = tan(pi / 2C) take E in.
float peak_of(float B, float C, float E) {
  B = std::max(B, 1e-3f);
  C = std::clamp(C, 1.01f, 1.99f);
  const float target = std::tan(std::numbers::pi_v<float> / (2 * C));
  float x = target / B;
  for (int i = 0; i < 4; ++i) {
    const float bx = B * x;
    const float phi = bx - E * (bx - std::atan(bx));
    const float slope = B * (1 - E) + E * B / (1 + bx * bx);
    if (std::fabs(slope) < 1e-6f) break;
    x = std::max(x - (phi - target) / slope, 1e-4f);
  }
  return x;
}

// peak_of depends on the curve alone, and a game has a handful of curves (two a car's
// tyre), asked for four times a wheel every step: the last few answers are kept, by the
// exact bits of their inputs, so the answer is the same as working it out again.
class PeakCache {
 public:
  float get(float B, float C, float E) {
    const Key key{std::bit_cast<std::uint32_t>(B), std::bit_cast<std::uint32_t>(C),
                  std::bit_cast<std::uint32_t>(E)};
    for (const Entry& e : entries_)
      if (e.used && e.key.b == key.b && e.key.c == key.c && e.key.e == key.e) return e.peak;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e = {key, peak_of(B, C, E), true};
    return e.peak;
  }

 private:
  struct Key {
    std::uint32_t b = 0, c = 0, e = 0;
  };
  struct Entry {
    Key key{};
    float peak = 0;
    bool used = false;
  };
  std::array<Entry, 8> entries_{};
  std::size_t next_ = 0;
};

float cached_peak(float B, float C, float E) {
  thread_local PeakCache cache;
  return cache.get(B, C, E);
}

}  // namespace

float peak_slip_angle(const TyreParams& p) { return cached_peak(p.By, p.Cy, p.Ey); }
float peak_slip_ratio(const TyreParams& p) { return cached_peak(p.Bx, p.Cx, p.Ex); }

float load_friction(float D, float load, const TyreParams& p) {
  const float nominal = std::max(p.nominal_load, 1.f);
  const float factor = 1 - p.load_sensitivity * (std::max(load, 0.f) / nominal - 1);
  return D * std::clamp(factor, 0.5f, 1.5f);
}

namespace {

// sqrt(x^2 + y^2) as the C library's hypotf works it out for finite floats (in double, so
// it neither overflows nor loses the small one), without its call and checks.
float length(float x, float y) {
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// The combined force; the lateral part only when it is asked for (its curve is a third of
// the cost), worked out the same either way.
template <bool kLateral>
TyreForce combined(float slip_angle, float slip_ratio, float load, const TyreParams& p) {
  if (!std::isfinite(slip_angle) || !std::isfinite(slip_ratio) || !std::isfinite(load) || load <= 0)
    return {};
  const float peak_angle = peak_slip_angle(p);
  const float peak_ratio = peak_slip_ratio(p);
  // The normalised slip vector: 1 long at either curve's peak.
  const float sy = slip_angle / peak_angle;
  const float sx = slip_ratio / peak_ratio;
  const float rho = length(sx, sy);
  const float fx_max = load_friction(p.Dx, load, p) * load;
  if (rho < 1e-6f) {
    // The curves' slopes at the origin: B C D.
    if constexpr (!kLateral) return {fx_max * p.Bx * p.Cx * slip_ratio, 0};
    const float fy_max = load_friction(p.Dy, load, p) * load;
    return {fx_max * p.Bx * p.Cx * slip_ratio, -fy_max * p.By * p.Cy * slip_angle};
  }
  const float fx = fx_max * shape(rho * peak_ratio, p.Bx, p.Cx, p.Ex);
  if constexpr (!kLateral) return {fx * sx / rho, 0};
  const float fy_max = load_friction(p.Dy, load, p) * load;
  const float fy = fy_max * shape(rho * peak_angle, p.By, p.Cy, p.Ey);
  return {fx * sx / rho, -fy * sy / rho};
}

}  // namespace

TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreParams& p) {
  return combined<true>(slip_angle, slip_ratio, load, p);
}

float tyre_longitudinal(float slip_angle, float slip_ratio, float load, const TyreParams& p) {
  return combined<false>(slip_angle, slip_ratio, load, p).longitudinal;
}

}  // namespace eng
