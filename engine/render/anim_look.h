#pragma once
// What an animator's state does to the object it sits on (and that object's children): the
// window backend shows a state as a pulse, a fade or a spin. The game only names states;
// the look follows from the name (anim_kind, engine/anim/animator.h): a spin turns about the
// object's up axis (UI: about the view). A disabled animator shows nothing.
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

// AnimKind and anim_kind(state): engine/anim/animator.h.

// The look of kind at t seconds into the state.
AnimLook anim_look(AnimKind kind, float t);
// The look of an enabled animator on object or its nearest ancestor that has one; the
// identity when there is none or it is disabled.
AnimLook anim_look_of(const Object& object);

}  // namespace eng
