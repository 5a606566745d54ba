#pragma once
// What an animator's state does to the object it sits on (and that object's children): the
// window backend shows a state as a pulse, a fade or a spin. The game only names states;
// the look follows from the name:
//   contains "spin" or "rotat"          turns about the object's up axis (UI: about the view)
//   contains "fade", "hide" or "out"    fades out and in
//   contains "color" or "idle"          stays as it is (a state that only recolours)
//   anything else, also no state        pulses in size and glow
// Matching ignores case. A disabled animator shows nothing.
#include <string_view>

#include "engine/anim/animator.h"

namespace eng {

class Object;

struct AnimLook {
  float scale = 1;     // size multiplier about the object's pivot
  float alpha = 1;     // opacity multiplier
  float spin_deg = 0;  // extra rotation
  float glow = 0;      // 0..1 extra emissive brightness
  friend bool operator==(const AnimLook&, const AnimLook&) = default;
};

enum class AnimKind { Pulse, Fade, Spin, Still };
AnimKind anim_kind(std::string_view state);

// The look of kind at t seconds into the state.
AnimLook anim_look(AnimKind kind, float t);
// The look of an enabled animator on object or its nearest ancestor that has one; the
// identity when there is none or it is disabled.
AnimLook anim_look_of(const Object& object);

}  // namespace eng
