/*
 * Turns an animator's state and the time spent in it into a size, opacity, spin and glow, keeping
 * nothing between calls. anim_look_of finds the animator that governs an object and passes its
 * state to anim_look.
 */
#include "engine/render/anim_look.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/fmath.h"
#include "engine/core/object.h"

namespace eng {

AnimLook anim_look(AnimKind kind, float t) {
  const float two_pi = 2 * std::numbers::pi_v<float>;
  AnimLook look;
  switch (kind) {
    case AnimKind::Pulse: {
      // 1.25 pulses a second, 8 % in size: visible on a small button, calm on a big marker.
      const float wave = 0.5f - 0.5f * dm::cos(two_pi * 1.25f * t);
      look.scale = 1 + 0.08f * wave;
      look.glow = 0.6f * wave;
      break;
    }
    case AnimKind::Fade:
      // Starts opaque, falls to 0.25 at 0.625 s and is back at 1 by 1.25 s.
      look.alpha = 0.25f + 0.75f * (0.5f + 0.5f * dm::cos(two_pi * 0.8f * t));
      break;
    case AnimKind::Spin:
      // Wrapped to one turn: 5 s gives 450, so 90 degrees.
      look.spin_deg = std::fmod(90.f * t, 360.f);
      break;
    case AnimKind::Still:
      break;
  }
  return look;
}

AnimLook anim_look_of(const Object& object) {
  for (const Object* o = &object; o; o = o->transform().parent())
    if (const auto* a = o->get<Animator>()) {
      // A disabled animator ends the climb, so an enabled one further up does not show through.
      if (!a->is_active_and_enabled()) return {};
      return anim_look(anim_kind(a->shown_state()), a->state_time());
    }
  return {};
}

}  // namespace eng
