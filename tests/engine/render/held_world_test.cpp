// Whether a held picture of the world still shows the frame: decided without GL.
#include "engine/render/held_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HeldWorld, APictureIsHeldOnlyForItsWindowSceneAndView) {
  const eng::Mat4 view = glm::perspective(1.f, 16.f / 9.f, 0.3f, 500.f) *
                         glm::lookAt(eng::Vec3(0, 6, -14), eng::Vec3(0, 0.5f, 0), eng::Vec3(0, 1, 0));
  const eng::HeldView held{.width = 1280, .height = 720, .scene = 3, .view_proj = view};
  // Only the eye shifts along x while the target stays put, so the view turns slightly as well as
  // sliding; moved_eye(0) would equal view.
  const auto moved_eye = [&](float metres) {
    return glm::perspective(1.f, 16.f / 9.f, 0.3f, 500.f) *
           glm::lookAt(eng::Vec3(metres, 6, -14), eng::Vec3(0, 0.5f, 0), eng::Vec3(0, 1, 0));
  };
  // Every ordered comparison with NaN is false, so a test that only looks for a difference above a
  // tolerance would take this view as unchanged. One bad element, the x translation in column 3,
  // must be enough to refuse the picture.
  eng::Mat4 nan = view;
  nan[3][0] = std::numeric_limits<float>::quiet_NaN();
  // Each case after the first departs from held in one field alone. The window cases keep the old
  // matrix, so a single pixel of size must decide by itself, while the view has a tolerance
  // between 0.1 mm and 1 cm of eye movement here.
  const struct {
    const char* what;
    eng::HeldView now;
    bool same;
  } cases[] = {
      {"the same frame", held, true},
      {"a camera crawling a tenth of a millimetre", {1280, 720, 3, moved_eye(1e-4f)}, true},
      {"a camera moved a centimetre", {1280, 720, 3, moved_eye(0.01f)}, false},
      {"a camera shaken by a hit", {1280, 720, 3, moved_eye(0.05f)}, false},
      {"a window made narrower", {1279, 720, 3, view}, false},
      {"a window made lower", {1280, 719, 3, view}, false},
      {"another scene", {1280, 720, 4, view}, false},
      {"a view that is not a number", {1280, 720, 3, nan}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::same_held_view(held, c.now), c.same) << c.what;
}

}  // namespace
