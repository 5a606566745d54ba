/*
 * Turns a tyre's slip and load into a force, either straight from the Magic Formula or from curves
 * tabulated beforehand. Both paths first need the slips where the curves peak; they divide each
 * slip by its peak, read both curves at the length of that vector and split the force by its
 * direction. Nothing is kept between calls, so peaks or a table must come from the same parameters
 * as the tyre they serve.
 */
#include "engine/vehicle/tyre.h"

#include <algorithm>
#include <cmath>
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
  // At C = 1 the tangent below runs off to infinity; this range keeps the target finite and
  // positive, about 1 to 64.
  C = std::clamp(C, 1.01f, 1.99f);
  const float target = std::tan(std::numbers::pi_v<float> / (2 * C));
  // With the default lateral values (B 12, C 1.32, E -1) the start is 0.208 rad and the steps
  // settle near 0.148.
  float x = target / B;
  for (int i = 0; i < 4; ++i) {
    const float bx = B * x;
    const float phi = bx - E * (bx - std::atan(bx));
    const float slope = B * (1 - E) + E * B / (1 + bx * bx);
    if (std::fabs(slope) < 1e-6f) break;
    // The floor keeps the peak above zero, since callers divide by it.
    x = std::max(x - (phi - target) / slope, 1e-4f);
  }
  return x;
}

}  // namespace

float peak_slip_angle(const TyreParams& p) { return peak_of(p.By, p.Cy, p.Ey); }
float peak_slip_ratio(const TyreParams& p) { return peak_of(p.Bx, p.Cx, p.Ex); }

float load_friction(float D, float load, const TyreParams& p) {
  const float nominal = std::max(p.nominal_load, 1.f);
  // At twice the nominal load and a sensitivity of 0.1 the factor is 0.9; the clamp stops a huge
  // load from driving it to zero or below.
  const float factor = 1 - p.load_sensitivity * (std::max(load, 0.f) / nominal - 1);
  return D * std::clamp(factor, 0.5f, 1.5f);
}

TyrePeaks tyre_peaks(const TyreParams& p) { return {peak_slip_angle(p), peak_slip_ratio(p)}; }

TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreParams& p) {
  return tyre(slip_angle, slip_ratio, load, p, tyre_peaks(p));
}

TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreParams& p, const TyrePeaks& peaks) {
  if (!std::isfinite(slip_angle) || !std::isfinite(slip_ratio) || !std::isfinite(load) || load <= 0)
    return {};
  const float peak_angle = peaks.angle;
  const float peak_ratio = peaks.ratio;
  // The normalised slip vector: 1 long at either curve's peak.
  const float sy = slip_angle / peak_angle;
  const float sx = slip_ratio / peak_ratio;
  const float rho = std::hypot(sx, sy);
  const float fy_max = load_friction(p.Dy, load, p) * load;
  const float fx_max = load_friction(p.Dx, load, p) * load;
  // The split below divides by rho, which is 0 without slip.
  if (rho < 1e-6f) {
    // The curves' slopes at the origin: B C D.
    return {fx_max * p.Bx * p.Cx * slip_ratio, -fy_max * p.By * p.Cy * slip_angle};
  }
  // With only one slip present, rho times its peak is that slip's size again, so the pure curve
  // comes back.
  const float fx = fx_max * shape(rho * peak_ratio, p.Bx, p.Cx, p.Ex);
  const float fy = fy_max * shape(rho * peak_angle, p.By, p.Cy, p.Ey);
  return {fx * sx / rho, -fy * sy / rho};
}

}  // namespace eng

namespace eng {

TyreTable tyre_table(const TyreParams& p) {
  TyreTable t;
  t.params = p;
  t.peaks = tyre_peaks(p);
  // The end is included: the last interval needs a right-hand neighbour.
  for (int i = 0; i <= TyreTable::kPoints; ++i) {
    const float rho = static_cast<float>(i) * (TyreTable::kMaxRho / TyreTable::kPoints);
    t.longitudinal[static_cast<std::size_t>(i)] = shape(rho * t.peaks.ratio, p.Bx, p.Cx, p.Ex);
    t.lateral[static_cast<std::size_t>(i)] = shape(rho * t.peaks.angle, p.By, p.Cy, p.Ey);
  }
  return t;
}

TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreTable& t) {
  // This also keeps a NaN slip from reaching the integer cast below.
  if (!std::isfinite(slip_angle) || !std::isfinite(slip_ratio) || !std::isfinite(load) || load <= 0)
    return {};
  const TyreParams& p = t.params;
  const float sy = slip_angle / t.peaks.angle;
  const float sx = slip_ratio / t.peaks.ratio;
  const float rho = std::sqrt(sx * sx + sy * sy);
  const float fy_max = load_friction(p.Dy, load, p) * load;
  const float fx_max = load_friction(p.Dx, load, p) * load;
  if (rho < 1e-6f) return {fx_max * p.Bx * p.Cx * slip_ratio, -fy_max * p.By * p.Cy * slip_angle};
  const float at = std::min(rho, TyreTable::kMaxRho) * (TyreTable::kPoints / TyreTable::kMaxRho);
  // A rho of 1.03 gives 16.48: entry 16, weight 0.48. At 64 or more the index stays at 1023 with
  // weight 1, which reads the last entry without passing it.
  const int i = std::min(static_cast<int>(at), TyreTable::kPoints - 1);
  const float w = at - static_cast<float>(i);
  const auto k = static_cast<std::size_t>(i);
  const float lon = t.longitudinal[k] + (t.longitudinal[k + 1] - t.longitudinal[k]) * w;
  const float lat = t.lateral[k] + (t.lateral[k + 1] - t.lateral[k]) * w;
  return {fx_max * lon * sx / rho, -fy_max * lat * sy / rho};
}

}  // namespace eng
