#pragma once
// Skid marks as a model the window draws: each slipping wheel lays a strip of quads on the
// ground; the quads live in one fixed-size ring, so a long drive reuses the oldest marks,
// and each quad fades out over its last seconds.
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct SkidQuad {
  // Corners on the ground: the strip's previous edge, then its new edge.
  Vec3 from_left, from_right, to_left, to_right;
  float strength = 1;  // 0..1, from the slip when it was laid
  float laid_at = 0;   // seconds of game time
};

class SkidMarks {
 public:
  explicit SkidMarks(int capacity = 1024);
  int capacity() const { return static_cast<int>(quads_.size()); }
  // Drops every mark.
  void set_capacity(int capacity);

  float lifetime = 40;        // seconds a mark lasts
  float fade_time = 10;       // its last seconds, while it fades out
  float min_spacing = 0.35f;  // metres the wheel moves between two edges of a strip

  // Wheel `track` slips at `point` on the ground (`across`: the tyre's axle direction, any
  // length): extends that wheel's strip, or starts one. Edges closer than min_spacing to
  // the last are skipped; a jump of more than 3 m (a teleport) starts a new strip.
  void lay(int track, Vec3 point, Vec3 across, float half_width, float strength, float now);
  // The wheel stopped slipping: its next lay starts a new strip.
  void lift(int track);
  // Opacity of a quad at time now: strength, fading to 0 over the last fade_time seconds.
  float opacity(const SkidQuad& quad, float now) const;

  // The ring: its first count() slots hold marks, in no particular age order.
  const std::vector<SkidQuad>& quads() const { return quads_; }
  int count() const { return count_; }
  // Incremented whenever quads change, so a drawer re-uploads only then.
  unsigned version() const { return version_; }

 private:
  struct Track {
    bool down = false;
    Vec3 point{0}, left{0}, right{0};
  };
  Track& track(int id);

  std::vector<SkidQuad> quads_;
  std::size_t next_ = 0;
  int count_ = 0;
  unsigned version_ = 0;
  std::vector<std::pair<int, Track>> tracks_;
};

}  // namespace eng
