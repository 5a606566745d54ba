// The sky's environment cube: its texels lie where GL looks them up and hold the sky's
// colours; a new look is told from an old one.
#include "engine/render/env_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// GL's own face selection (the major axis, then sc, tc over it), written out from OpenGL's
// cube map face table so the inverse in cube_face_direction is checked against it.
struct FacePoint {
  int face;
  float s, t;
};
FacePoint gl_lookup(eng::Vec3 r) {
  const float ax = std::abs(r.x), ay = std::abs(r.y), az = std::abs(r.z);
  float sc, tc, ma;
  int face;
  if (ax >= ay && ax >= az) {
    face = r.x > 0 ? 0 : 1, sc = r.x > 0 ? -r.z : r.z, tc = -r.y, ma = ax;
  } else if (ay >= az) {
    face = r.y > 0 ? 2 : 3, sc = r.x, tc = r.y > 0 ? r.z : -r.z, ma = ay;
  } else {
    face = r.z > 0 ? 4 : 5, sc = r.z > 0 ? r.x : -r.x, tc = -r.y, ma = az;
  }
  return {face, (sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

eng::SkyLook day() {
  eng::SkyLook look;
  look.zenith = {0.1f, 0.2f, 0.6f};
  look.horizon = {0.6f, 0.65f, 0.7f};
  look.ground = {0.3f, 0.28f, 0.25f};
  look.to_light = glm::normalize(eng::Vec3(1, 0.4f, 0));
  look.sun_color = {1, 0.95f, 0.8f};
  return look;
}

eng::Vec3 texel(const std::vector<std::uint8_t>& t, int size, int x, int y) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
  const auto lin = [](std::uint8_t b) { return (b / 255.f) * (b / 255.f); };
  return {lin(t[i]), lin(t[i + 1]), lin(t[i + 2])};
}

TEST(EnvMap, EveryFacePointIsWhereGlLooksItsDirectionUp) {
  for (int face = 0; face < 6; ++face)
    for (float s : {0.1f, 0.5f, 0.8f})
      for (float t : {0.2f, 0.5f, 0.9f}) {
        const FacePoint back = gl_lookup(eng::cube_face_direction(face, s, t));
        EXPECT_EQ(back.face, face) << s << "," << t;
        EXPECT_NEAR(back.s, s, 1e-5f) << "face " << face;
        EXPECT_NEAR(back.t, t, 1e-5f) << "face " << face;
      }
}

TEST(EnvMap, TheFacesHoldTheSkyAboveTheHorizonAndTheGroundBelow) {
  const eng::SkyLook look = day();
  constexpr int n = eng::EnvMap::kSize;
  const auto up = eng::env_face_texels(look, 2, n), down = eng::env_face_texels(look, 3, n);
  ASSERT_EQ(up.size(), static_cast<std::size_t>(n * n * 4));
  const eng::Vec3 zenith = texel(up, n, n / 2, n / 2), ground = texel(down, n, n / 2, n / 2);
  EXPECT_GT(zenith[2], zenith[0] * 2) << "deep blue overhead";
  EXPECT_NEAR(ground[0], look.ground[0], 0.03f);
  // Facing away from the sun (-X): the middle rows are the horizon, the top row higher sky.
  const auto away = eng::env_face_texels(look, 1, n);
  const eng::Vec3 horizon = texel(away, n, n / 2, n / 2 - 1), above = texel(away, n, n / 2, 0);
  EXPECT_LT(glm::distance(horizon, look.horizon), glm::distance(horizon, look.zenith))
      << "the horizon's pale";
  EXPECT_GT(above[2] - above[0], horizon[2] - horizon[0]) << "bluer as it climbs";
  // The sun's side (+X) is lit by its haze.
  const auto toward = eng::env_face_texels(look, 0, n);
  const eng::Vec3 sunny = texel(toward, n, n / 2, n / 2 - 2), shaded = texel(away, n, n / 2, n / 2 - 2);
  EXPECT_GT(sunny[0], shaded[0] + 0.1f);
}

TEST(EnvMap, BrightColoursClampAndTheStudioHasNoSun) {
  eng::SkyLook look = day();
  look.horizon = {3, 3, 3};  // past what a byte holds
  constexpr int n = 4;
  const auto side = eng::env_face_texels(look, 4, n);
  EXPECT_EQ(side[(1 * n + 1) * 4], 255);
  look = day();
  look.studio = true;
  const eng::Vec3 toward = eng::sky_radiance(look, {1, 0.4f, 0}),
                  away = eng::sky_radiance(look, {-1, 0.4f, 0});
  EXPECT_EQ(toward, away) << "a studio backdrop lights no side";
}

TEST(EnvMap, AnyChangeOfTheLookIsANewSky) {
  const eng::SkyLook base = day();
  EXPECT_TRUE(eng::same_sky(base, day()));
  const struct {
    const char* what;
    void (*change)(eng::SkyLook&);
  } cases[] = {
      {"zenith", [](eng::SkyLook& l) { l.zenith[0] += 0.01f; }},
      {"horizon", [](eng::SkyLook& l) { l.horizon[1] += 0.01f; }},
      {"ground", [](eng::SkyLook& l) { l.ground[2] += 0.01f; }},
      {"sun direction", [](eng::SkyLook& l) { l.to_light.y += 0.01f; }},
      {"sun colour", [](eng::SkyLook& l) { l.sun_color[0] += 0.01f; }},
      {"studio", [](eng::SkyLook& l) { l.studio = true; }},
  };
  for (const auto& c : cases) {
    eng::SkyLook other = base;
    c.change(other);
    EXPECT_FALSE(eng::same_sky(base, other)) << c.what;
  }
}

}  // namespace
