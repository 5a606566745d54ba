// The lit renderer: the sun's shadow, the sky's gradient, effects drawn from the FxField,
// and the shadow cascade's texel snapping.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "engine/core/game.h"
#include "engine/fx/effects.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/render/shadow.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

using test::RenderGlTest;

int brightness(const eng::Pixels& p, int x, int y) {
  const std::uint32_t px = p.at(x, y);
  return static_cast<int>((px >> 24) + ((px >> 16) & 255) + ((px >> 8) & 255));
}

// A wide grey ground under a sun straight above, a thin plate hovering over the origin, and
// a camera looking at the origin from behind and above (so the plate hides none of its
// shadow). Optionally confetti in front of the camera, or skid marks across the origin.
struct SceneDef {
  bool plate = true;
  bool confetti = false;
  bool marks = false;
};

void build(eng::Scene& s, const SceneDef& d) {
  auto& sun = s.create("Sun").add<eng::SceneLight>();
  sun.direction = {0, -1, 0.001f};
  auto& ground = s.create("Ground");
  ground.transform().set_position({0, -0.5f, 0});
  auto& g = ground.add<eng::MeshRenderer>();
  g.size = {200, 1, 200};
  g.materials[0].color = {0.6f, 0.6f, 0.6f, 1};
  if (d.plate) {
    auto& plate = s.create("Plate");
    plate.transform().set_position({0, 3, 0});
    auto& m = plate.add<eng::MeshRenderer>();
    m.size = {3, 0.2f, 3};
  }
  auto& cam = s.create("Cam");
  cam.transform().set_position({0, 6, -12});
  cam.transform().look_at({0, 0, 0});
  cam.add<eng::Camera>();
  if (d.confetti || d.marks) s.create("Effects").add<eng::FxField>();
}

// Effects are added once the field has been sized for the quality level.
void add_effects(eng::FxField& fx, const SceneDef& d) {
  if (d.confetti) {
    for (int i = 0; i < 200; ++i) {
      eng::Particle p;
      p.kind = eng::ParticleKind::Confetti;
      p.position = {static_cast<float>(i % 20) * 0.2f - 2, 3 + static_cast<float>(i / 20) * 0.2f, -4};
      p.size = 0.3f;
      p.life = 10;
      p.color = {1, 0.1f, 0.8f, 1};
      fx.particles.emit(p);
    }
  }
  if (d.marks)
    for (int i = 0; i <= 20; ++i)
      fx.marks.lay(0, {static_cast<float>(i) * 0.5f - 5, 0, 0}, {0, 0, 1}, 0.6f, 1, 0);
}

constexpr int kW = 640, kH = 360;  // the fixture's window

eng::Pixels draw(test::Harness& h, eng::Renderer& r, const SceneDef& d) {
  eng::Scene& s = h.load([&](eng::Scene& scene) { build(scene, d); });
  if (auto* fx = s.find_first<eng::FxField>()) add_effects(*fx, d);
  r.draw(h.game(), kW, kH);
  return r.read_pixels(kW, kH);
}

TEST_F(RenderGlTest, TheSunsShadowFallsUnderThePlateExceptAtLowQuality) {
  const struct {
    eng::Quality quality;
    bool shadow;
  } cases[] = {{eng::Quality::Low, false}, {eng::Quality::Medium, true}, {eng::Quality::High, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(eng::quality_name(c.quality));
    use({.quality = c.quality});
    test::Harness h;
    const eng::Pixels p = draw(h, *renderer_, {});
    const int under = brightness(p, kWidth / 2, kHeight / 2);
    const int open = std::min(brightness(p, 60, kHeight / 2), brightness(p, kWidth - 60, kHeight / 2));
    if (c.shadow) {
      EXPECT_LT(under, open * 3 / 4) << "the ground under the plate is in shadow";
      EXPECT_GT(renderer_->stats().shadow_casters, 0);
    } else {
      EXPECT_NEAR(under, open, 30) << "no shadow map at low quality";
    }
  }
}

TEST_F(RenderGlTest, TheSkyIsDeeperOverheadThanAtTheHorizon) {
  use({.quality = eng::Quality::Medium});
  test::Harness h;
  h.load([](eng::Scene& s) {
    s.create("Sun").add<eng::SceneLight>();
    auto& cam = s.create("Cam");
    cam.transform().look_at({0, 0.3f, -1});  // away from the sun; the horizon below the middle
    cam.add<eng::Camera>().fov_deg = 90;
  });
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  const std::uint32_t top = p.at(kWidth / 2, 2), low = p.at(kWidth / 2, kHeight - 100);
  const int top_r = static_cast<int>(top >> 24), low_r = static_cast<int>(low >> 24);
  const int top_b = static_cast<int>((top >> 8) & 255);
  EXPECT_GT(top_b, top_r + 30) << "blue overhead";
  EXPECT_GT(low_r, top_r + 15) << "paler towards the horizon";
}

TEST_F(RenderGlTest, ParticlesAndSkidMarksAreDrawnFromTheSceneEffects) {
  use({.quality = eng::Quality::Medium});
  test::Harness h;
  const eng::Pixels plain = draw(h, *renderer_, {.plate = false});
  const eng::Pixels confetti = draw(h, *renderer_, {.plate = false, .confetti = true});
  EXPECT_GE(renderer_->stats().particles, 200);
  int pink = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t a = plain.at(x, y), b = confetti.at(x, y);
      pink += (b >> 24) + 10 >= (a >> 24) && ((b >> 16) & 255) + 80 < ((a >> 16) & 255);
    }
  EXPECT_GT(pink, 500) << "the confetti shows in its colour";

  const eng::Pixels marked = draw(h, *renderer_, {.plate = false, .marks = true});
  EXPECT_LT(brightness(marked, kWidth / 2, kHeight / 2), brightness(plain, kWidth / 2, kHeight / 2) * 4 / 5)
      << "a dark mark across the middle of the road";
}

// Small decoration with a draw distance of 40 m at 20, 30, 50 and 90 m ahead, under a sun
// straight above a ground wide enough to take shadows: each quality level draws what lies
// within 40 m times its scale (low 24, medium 40, high 72), and only high lets it cast.
TEST_F(RenderGlTest, SmallDecorationIsLeftOutPastItsDistanceAndCastsOnlyAtHigh) {
  const struct {
    eng::Quality quality;
    int drawn;
    bool casts;
  } cases[] = {
      {eng::Quality::Low, 1, false}, {eng::Quality::Medium, 2, false}, {eng::Quality::High, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(eng::quality_name(c.quality));
    use({.quality = c.quality});
    test::Harness h;
    h.load([](eng::Scene& s) {
      s.create("Sun").add<eng::SceneLight>().direction = {0, -1, 0.001f};
      for (float z : {20.f, 30.f, 50.f, 90.f}) {
        auto& post = s.create("Post");
        post.transform().set_position({0, 0.5f, z});
        auto& m = post.add<eng::MeshRenderer>();
        m.size = {0.5f, 1, 0.5f};
        m.draw_distance = 40;
      }
      auto& cam = s.create("Cam");
      cam.transform().set_position({0, 1, 0});
      cam.add<eng::Camera>();
    });
    renderer_->draw(h.game(), kW, kH);
    EXPECT_EQ(renderer_->stats().mesh_draws, c.drawn);
    EXPECT_EQ(renderer_->stats().beyond_detail, 4 - c.drawn);
    EXPECT_EQ(renderer_->stats().shadow_casters > 0, c.casts);
  }
}

// Parts of a batch that differ only in colour share one mesh: both renderers draw each
// vertex's colour (a red triangle at -x, a green one at +x).
TEST_F(RenderGlTest, AMeshDrawsItsVertexColours) {
  for (bool legacy : {true, false}) {
    SCOPED_TRACE(legacy ? "plain" : "lit");
    use({.legacy = legacy});
    test::Harness h;
    h.load([](eng::Scene& s) {
      auto& sun = s.create("Sun").add<eng::SceneLight>();
      sun.direction = {0, 0, 1};
      sun.fog_start = sun.fog_end = 1e4f;
      auto mesh = std::make_shared<eng::MeshData>();
      // Right-angled at (+-0.5, -1), reaching out to +-3 and up to 1.5; both windings, so
      // neither side is culled.
      for (float side : {-1.f, 1.f})
        for (eng::Vec3 v :
             {eng::Vec3(side * 0.5f, -1, 0), eng::Vec3(side * 3, -1, 0), eng::Vec3(side * 0.5f, 1.5f, 0)}) {
          mesh->vertices.push_back(v);
          mesh->normals.push_back({0, 0, -1});
          mesh->colors.push_back(side < 0 ? eng::Vec3(1, 0, 0) : eng::Vec3(0, 1, 0));
        }
      mesh->indices = {0, 1, 2, 0, 2, 1, 3, 4, 5, 3, 5, 4};
      auto& o = s.create("Tinted");
      o.transform().set_position({0, 0, 5});
      auto& m = o.add<eng::MeshRenderer>();
      m.shape = eng::MeshShape::Triangles;
      m.mesh = mesh;
      s.create("Cam").add<eng::Camera>();
    });
    renderer_->draw(h.game(), kW, kH);
    const eng::Pixels p = renderer_->read_pixels(kW, kH);
    const auto channels = [&](int x, int y) {
      const std::uint32_t px = p.at(x, y);
      return std::array<int, 3>{static_cast<int>(px >> 24), static_cast<int>((px >> 16) & 255),
                                static_cast<int>((px >> 8) & 255)};
    };
    // The camera looks along +z with +x to its right.
    const auto left = channels(kW / 2 - 60, kH / 2 + 20), right = channels(kW / 2 + 60, kH / 2 + 20);
    EXPECT_GT(left[0], left[1] + 60) << "red at -x";
    EXPECT_GT(right[1], right[0] + 60) << "green at +x";
  }
}

// A panel tilted to mirror the sky overhead into the camera, under a sun off to the side
// (no highlight of its own): polished chrome shows the blue zenith at medium and high, where
// the sky's cube is reflected (from the first frame that shows the world), and not at low; a
// matte panel looks the same at every level.
TEST_F(RenderGlTest, PolishedMetalReflectsTheSkyAtMediumAndHighOnly) {
  const auto panel = [&](eng::Quality q, float roughness, float metallic) {
    use({.quality = q});
    test::Harness h;
    h.load([&](eng::Scene& s) {
      auto& sun = s.create("Sun").add<eng::SceneLight>();
      sun.direction = {1, -0.2f, 0};
      sun.fog_start = sun.fog_end = 1e4f;
      auto& o = s.create("Panel");
      o.transform().set_position({0, 0, 4});
      o.transform().set_local_euler({-45, 0, 0});  // the top edge leans back: it mirrors the sky above
      auto& m = o.add<eng::MeshRenderer>();
      m.size = {6, 0.1f, 6};
      m.materials[0].color = {0.9f, 0.9f, 0.9f, 1};
      m.materials[0].roughness = roughness;
      m.materials[0].metallic = metallic;
      auto& cam = s.create("Cam");
      cam.add<eng::Camera>();
    });
    renderer_->draw(h.game(), kW, kH);
    const std::uint32_t px = renderer_->read_pixels(kW, kH).at(kW / 2, kH / 2);
    return std::array<int, 3>{static_cast<int>(px >> 24), static_cast<int>((px >> 16) & 255),
                              static_cast<int>((px >> 8) & 255)};
  };
  const auto low = panel(eng::Quality::Low, 0.1f, 1);
  for (eng::Quality q : {eng::Quality::Medium, eng::Quality::High}) {
    SCOPED_TRACE(eng::quality_name(q));
    const auto shiny = panel(q, 0.1f, 1);
    EXPECT_GT(shiny[2], low[2] + 25) << "the sky's blue in the chrome";
    EXPECT_GT(shiny[2], shiny[0] + 15) << "bluer than red, as the zenith";
  }
  const auto matte_low = panel(eng::Quality::Low, 0.9f, 0), matte = panel(eng::Quality::Medium, 0.9f, 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(matte[k], matte_low[k], 3) << "channel " << k;
}

// A fixed world point lands on the same spot within a shadow texel wherever the camera
// stands: the cascade moves in whole texels, so shadow edges do not crawl.
TEST(ShadowMatrix, TheCascadeMovesInWholeTexels) {
  const eng::Vec3 to_light = glm::normalize(eng::Vec3(0.4f, 1, 0.3f));
  const int size = 1024;
  const eng::Vec3 point(3.3f, 0.7f, -5.1f);
  float first_x = 0, first_y = 0;
  for (int i = 0; i < 25; ++i) {
    const eng::Vec3 center(static_cast<float>(i) * 0.37f, 0, static_cast<float>(i) * -0.23f);
    const glm::vec4 c = eng::shadow_matrix(center, 45, to_light, size) * glm::vec4(point, 1);
    // Texel coordinates of the point; their fraction must never change.
    const float tx = (c.x * 0.5f + 0.5f) * size, ty = (c.y * 0.5f + 0.5f) * size;
    const float fx = tx - std::floor(tx), fy = ty - std::floor(ty);
    if (i == 0) {
      first_x = fx;
      first_y = fy;
    }
    EXPECT_NEAR(fx, first_x, 0.02f) << i;
    EXPECT_NEAR(fy, first_y, 0.02f) << i;
    EXPECT_LE(std::abs(c.x), 1.f) << "the point stays inside the cascade";
  }
}

}  // namespace
