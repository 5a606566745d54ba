#pragma once
// A soft dark patch on the ground under something that should not seem to float; the scene
// has no shadow maps (too slow for software rendering). Whoever owns the shape keeps it
// current (the vehicle, from its wheels' contacts); the renderer draws the shown ones and
// knows nothing of what casts them.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class BlobShadow : public Component {
 public:
  bool shown = false;
  Vec3 centre{0};  // world position of the patch, just above the ground
  float yaw = 0;   // radians about +y
  Vec3 size{0};    // metres: across (x), thickness (y), along (z)
  float opacity = 0.38f;
  bool add_look(Hash64& key) const override;
};

}  // namespace eng
