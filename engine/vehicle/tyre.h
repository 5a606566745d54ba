#pragma once
// The tyre's force at one contact, a pure function of its slip and load.
//
// The model is Pacejka's simplified Magic Formula, F = D sin(C atan(B x - E (B x - atan(B x)))),
// once for the slip angle (lateral) and once for the slip ratio (longitudinal), combined by the
// normalised slip vector: each slip is divided by the slip of its own peak, and the length of
// that vector sets how far along both curves the tyre is while its direction shares the force
// between them. A Magic Formula rather than a brush model because its four numbers are the
// ones car data sheets and the open simulators (VDrift, Speed Dreams) publish, and because it
// shapes the fall from the peak to sliding friction directly (C), which is what a drift is
// balanced on; a brush model needs a second friction coefficient and a pressure profile to
// give the same curve.
#include <array>

namespace eng {

struct TyreParams {
  // Lateral, against the slip angle in radians: stiffness (B), shape (C), peak friction
  // coefficient at the nominal load (D), curvature (E).
  float By = 12, Cy = 1.32f, Dy = 1.05f, Ey = -1;
  // Longitudinal, against the slip ratio.
  float Bx = 12, Cx = 1.45f, Dx = 1.1f, Ex = 0.2f;
  // Share the friction coefficient falls for each nominal load carried above the nominal
  // load (and rises below it): a loaded tyre grips less per newton.
  float load_sensitivity = 0.1f;
  float nominal_load = 3500;  // N

  bool operator==(const TyreParams&) const = default;
};

struct TyreForce {
  float longitudinal = 0;  // N along the wheel, forward positive; the sign of the slip ratio
  float lateral = 0;       // N across the wheel, against the slip angle's sign
};

// The slip angle (radians) and the slip ratio at which each pure curve peaks: what the
// combined slip is normalised by. Worked out once per tyre and step, not per call.
struct TyrePeaks {
  float angle = 0.1f;
  float ratio = 0.1f;
};
TyrePeaks tyre_peaks(const TyreParams& params);

// slip_angle: atan(lateral speed / |forward speed|) of the contact, radians, positive when
// the contact moves along the wheel's lateral axis. slip_ratio: (wheel speed x radius -
// forward speed) / |forward speed|; -1 is a locked wheel, positive a spinning one. load: N,
// negative reads as 0. Non-finite inputs give no force.
TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreParams& params);
// The same with the peaks already worked out (tyre_peaks of the same params).
TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreParams& params,
               const TyrePeaks& peaks);

// The slip angle (radians) and the slip ratio at which each pure curve peaks.
float peak_slip_angle(const TyreParams& params);
float peak_slip_ratio(const TyreParams& params);

// The friction coefficient the tyre has at this load (D scaled by the load sensitivity).
float load_friction(float D, float load, const TyreParams& params);

// The same tyre with both curves' shapes tabulated against the length of the normalised slip
// vector, for the vehicle's substeps: no trigonometry per call, and forces within a small
// fraction of a per cent of tyre()'s (linear between points 1/16 apart; flat past the end,
// where both curves have long settled to sliding friction).
struct TyreTable {
  static constexpr int kPoints = 1024;
  static constexpr float kMaxRho = 64;
  TyreParams params;
  TyrePeaks peaks;
  std::array<float, kPoints + 1> longitudinal{};  // shape (0..1) at rho = i * kMaxRho / kPoints
  std::array<float, kPoints + 1> lateral{};
};
TyreTable tyre_table(const TyreParams& params);
TyreForce tyre(float slip_angle, float slip_ratio, float load, const TyreTable& table);

}  // namespace eng
