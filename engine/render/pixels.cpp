/*
 * Paints the built-in textures and sprites in code and reads and writes PNG files, all as RGBA
 * pixels with 8 bits a channel. make_texture and make_sprite pick a shading function by name, and
 * paint runs it at every pixel centre. Most sprite shapes are signed distances, negative inside,
 * joined with min, intersected with max and turned into alpha by cover.
 */
#include "engine/render/pixels.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/core/fmath.h"

namespace eng {
namespace {

using Shade = std::function<void(float x, float y, float rgba[4])>;

// Fills a size x size picture; shade gets the pixel centre in 0..1, y down.
Pixels paint(int size, const Shade& shade) {
  Pixels p{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4))};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Starts as opaque white, so a shade that sets only c[3] gives a white shape with soft
      // edges.
      float c[4] = {1, 1, 1, 1};
      shade((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(size), c);
      for (int k = 0; k < 4; ++k)
        p.rgba[static_cast<std::size_t>((y * size + x) * 4 + k)] =
            static_cast<std::uint8_t>(std::clamp(c[k], 0.f, 1.f) * 255.f + 0.5f);
    }
  return p;
}

// Hash noise in 0..1, stable across runs.
float noise(int x, int y, int seed) {
  // The arithmetic is unsigned so that overflow wraps, which is well defined; signed overflow
  // would not be.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.f;
}

// Coverage of a signed distance (negative inside) at a pixel width of px.
float cover(float dist, float px) { return std::clamp(0.5f - dist / px, 0.f, 1.f); }

// The box is centred at 0.5 and shrunk by the radius, which is then taken off the distance to
// round the corners. With half 0.5 and radius 0.25, the middle of the left side gives 0, while the
// corner gives 0.354 - 0.25 = 0.104, outside.
float rounded_box_dist(float x, float y, float half, float radius) {
  const float qx = std::abs(x - 0.5f) - (half - radius), qy = std::abs(y - 0.5f) - (half - radius);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

float star_dist(float x, float y) {
  // Five-pointed star: distance from the polygon through alternating outer and inner points.
  const float pi = std::numbers::pi_v<float>;
  // Pictures have y down, so dy is flipped to make the star's first point, at a quarter turn, face
  // up.
  const float dx = x - 0.5f, dy = 0.5f - y;
  float inside_sign = 1;
  float best = 1e9f;
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, the even ones at the tips and the odd ones in the notches.
    const float r = (i % 2 == 0) ? 0.48f : 0.2f;
    const float a = pi / 2 + static_cast<float>(i) * pi / 5;
    pts.push_back({r * dm::cos(a), r * dm::sin(a)});
  }
  bool inside = false;
  // j trails i by one and starts at the last point, so the closing edge is included.
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const auto [xi, yi] = pts[i];
    const auto [xj, yj] = pts[j];
    // Even-odd rule: each edge crossed by a ray towards larger x flips the state. A level edge
    // fails the first test, so the division by yj - yi is never by zero.
    if (((yi > dy) != (yj > dy)) && (dx < (xj - xi) * (dy - yi) / (yj - yi) + xi)) inside = !inside;
    const float ex = xj - xi, ey = yj - yi;
    // Clamping keeps the nearest point on the segment and off the endless line through it.
    const float t = std::clamp(((dx - xi) * ex + (dy - yi) * ey) / (ex * ex + ey * ey), 0.f, 1.f);
    const float px = xi + ex * t - dx, py = yi + ey * t - dy;
    best = std::min(best, std::sqrt(px * px + py * py));
  }
  if (inside) inside_sign = -1;
  return best * inside_sign;
}

// Distance to a triangle pointing right (play, arrow_right) or left.
float triangle_dist(float x, float y, bool right) {
  // Mirroring the sample point turns the right-pointing triangle into the left-pointing one.
  if (!right) x = 1 - x;
  const float ax = 0.25f, ay = 0.18f, bx = 0.25f, by = 0.82f, cx = 0.8f, cy = 0.5f;
  // Signed distance to the line through two points. The sign depends on the edge's direction, so
  // the three edges must run the same way round for the inside to be negative on all of them.
  auto edge = [&](float x0, float y0, float x1, float y1) {
    const float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
    return ((x - x0) * ey - (y - y0) * ex) / len;
  };
  return std::max({edge(ax, ay, cx, cy), edge(cx, cy, bx, by), edge(bx, by, ax, ay)});
}

}  // namespace

std::uint32_t Pixels::at(int x, int y) const {
  const auto i = static_cast<std::size_t>((y * width + x) * 4);
  // Packs red into the top byte and alpha into the lowest: opaque red is 0xff0000ff. x and y are
  // not checked and must lie in the picture.
  return (static_cast<std::uint32_t>(rgba[i]) << 24) | (static_cast<std::uint32_t>(rgba[i + 1]) << 16) |
         (static_cast<std::uint32_t>(rgba[i + 2]) << 8) | rgba[i + 3];
}

Pixels make_texture(std::string_view name) {
  const int n = 128;
  if (name == "checker")
    return paint(n, [](float x, float y, float* c) {
      // Two by two squares: x 0.6, y 0.2 gives 1 + 0, odd, so the darker grey.
      const bool odd = (static_cast<int>(x * 2) + static_cast<int>(y * 2)) % 2;
      c[0] = c[1] = c[2] = odd ? 0.55f : 1.f;
    });
  if (name == "asphalt")
    return paint(n, [n](float x, float y, float* c) {
      const int ix = static_cast<int>(x * n), iy = static_cast<int>(y * n);
      // Noise per pixel plus coarser noise shared by blocks of 8 x 8 pixels; the result stays
      // between 0.74 and 1.
      const float grain = 0.82f + 0.18f * noise(ix, iy, 1) - 0.08f * noise(ix / 8, iy / 8, 2);
      c[0] = c[1] = c[2] = grain;
    });
  if (name == "grass")
    return paint(n, [n](float x, float y, float* c) {
      const int ix = static_cast<int>(x * n), iy = static_cast<int>(y * n);
      const float blades = 0.78f + 0.22f * noise(ix, iy, 3);
      const float patches = 0.9f + 0.1f * noise(ix / 16, iy / 16, 4);
      c[0] = c[2] = blades * patches * 0.95f;
      c[1] = blades * patches;
    });
  if (name == "stripes")
    return paint(n, [](float x, float y, float* c) {
      // One whole tile along x or y adds 4 bands, an even number, so the stripes meet where the
      // texture repeats.
      const bool band = static_cast<int>((x + y) * 4) % 2;  // diagonal hazard bands
      c[0] = c[1] = c[2] = band ? 0.25f : 1.f;
    });
  if (name == "concrete")
    return paint(n, [n](float x, float y, float* c) {
      const int ix = static_cast<int>(x * n), iy = static_cast<int>(y * n);
      // Joints fall on pixels 0 and 64, making two by two slabs that also join across repeats.
      const bool joint = ix % 64 == 0 || iy % 64 == 0;
      c[0] = c[1] = c[2] = joint ? 0.7f : 0.9f + 0.1f * noise(ix / 2, iy / 2, 5);
    });
  if (name == "dirt")
    return paint(n, [n](float x, float y, float* c) {
      const int ix = static_cast<int>(x * n), iy = static_cast<int>(y * n);
      const float g = 0.75f + 0.25f * noise(ix / 2, iy / 2, 6);
      c[0] = g;
      c[1] = g * 0.85f;
      c[2] = g * 0.7f;
    });
  return {};
}

float texture_tile_metres(std::string_view name) {
  if (name == "asphalt") return 4;
  if (name == "grass") return 8;
  if (name == "stripes") return 2;
  if (name == "concrete") return 6;
  return 2;
}

Pixels make_sprite(std::string_view name) {
  const int n = 128;
  // One pixel's width in the 0..1 coordinates, so cover softens an edge over about one pixel.
  const float px = 1.f / n;
  if (name.empty() || name == "white") return paint(4, [](float, float, float*) {});
  // The corner radius of 0.25 is 32 of the 128 pixels, the value sprite_border returns; change the
  // two together.
  if (name == "rounded" || name == "round")
    return paint(n,
                 [px](float x, float y, float* c) { c[3] = cover(rounded_box_dist(x, y, 0.5f, 0.25f), px); });
  if (name == "circle")
    return paint(
        n, [px](float x, float y, float* c) { c[3] = cover(dm::hypot(x - 0.5f, y - 0.5f) - 0.48f, px); });
  if (name == "ring")
    return paint(n, [px](float x, float y, float* c) {
      c[3] = cover(std::abs(dm::hypot(x - 0.5f, y - 0.5f) - 0.41f) - 0.07f, px);
    });
  if (name == "wheel")
    return paint(n, [px](float x, float y, float* c) {
      const float r = dm::hypot(x - 0.5f, y - 0.5f);
      const float rim = std::abs(r - 0.42f) - 0.06f;
      const float hub = r - 0.1f;
      // Three spokes, left, right and down, as on a car's steering wheel.
      const float across = std::abs(y - 0.5f) - 0.035f;
      // Above the centre the distance is 1, far outside, so no spoke points up.
      const float down = y > 0.5f ? std::abs(x - 0.5f) - 0.035f : 1.f;
      // The intersection with a disc of radius 0.42 ends the spokes inside the rim, which spans
      // 0.36 to 0.48.
      const float spokes = std::max(std::min(across, down), r - 0.42f);
      c[3] = cover(std::min({rim, hub, spokes}), px);
    });
  if (name == "star")
    return paint(n, [px](float x, float y, float* c) { c[3] = cover(star_dist(x, y), px); });
  if (name == "coin")
    return paint(n, [px](float x, float y, float* c) {
      const float r = dm::hypot(x - 0.5f, y - 0.5f);
      c[0] = 1;
      c[1] = r < 0.34f ? 0.85f : 0.72f;
      c[2] = 0.2f;
      c[3] = cover(r - 0.48f, px);
    });
  if (name == "play" || name == "arrow_right")
    return paint(n, [px](float x, float y, float* c) { c[3] = cover(triangle_dist(x, y, true), px); });
  if (name == "arrow_left")
    return paint(n, [px](float x, float y, float* c) { c[3] = cover(triangle_dist(x, y, false), px); });
  if (name == "pause")
    return paint(n, [px](float x, float y, float* c) {
      // The nearer of the two bar centres counts, so one expression draws both bars, each 0.18
      // wide and 0.64 high.
      const float bar =
          std::max(std::abs(y - 0.5f) - 0.32f, std::min(std::abs(x - 0.35f), std::abs(x - 0.65f)) - 0.09f);
      c[3] = cover(bar, px);
    });
  // With the radius equal to half the side, the rounded box is a full disc touching the picture's
  // edges.
  if (name == "bar")
    return paint(n,
                 [px](float x, float y, float* c) { c[3] = cover(rounded_box_dist(x, y, 0.5f, 0.5f), px); });
  if (name == "flag")
    return paint(n, [px](float x, float y, float* c) {
      // A chequered flag on its pole.
      const bool pole = x > 0.14f && x < 0.2f && y > 0.08f && y < 0.95f;
      const bool cloth = x >= 0.2f && x < 0.88f && y > 0.1f && y < 0.55f;
      // Five columns of 0.136 and three rows of 0.15 fill the cloth. At x 0.4, y 0.2 the indices
      // are 1 and 0, an odd sum, so the square is dark.
      const bool dark = (static_cast<int>((x - 0.2f) / 0.136f) + static_cast<int>((y - 0.1f) / 0.15f)) % 2;
      const float v = pole ? 0.85f : (dark ? 0.1f : 1.f);
      c[0] = c[1] = c[2] = v;
      c[3] = (pole || cloth) ? 1.f : 0.f;
      (void)px;
    });
  if (name == "warning")
    return paint(n, [px](float x, float y, float* c) {
      // A triangle pointing up with an exclamation mark cut out of it.
      auto edge = [&](float x0, float y0, float x1, float y1) {
        const float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
        return ((x - x0) * ey - (y - y0) * ex) / len;
      };
      const float tri = std::max(
          {edge(0.5f, 0.06f, 0.96f, 0.9f), edge(0.96f, 0.9f, 0.04f, 0.9f), edge(0.04f, 0.9f, 0.5f, 0.06f)});
      const float bar = std::max(std::abs(x - 0.5f) - 0.05f, std::abs(y - 0.52f) - 0.17f);
      const float dot = dm::hypot(x - 0.5f, y - 0.8f) - 0.055f;
      // Negating the mark's distance swaps its inside and outside; max with the triangle then cuts
      // it out.
      c[3] = cover(std::max(tri, -std::min(bar, dot)), px);
    });
  if (name == "sound_on" || name == "sound_off")
    return paint(n, [px, off = name == "sound_off"](float x, float y, float* c) {
      // A speaker, with sound waves or crossed out.
      const float box = std::max(std::abs(x - 0.2f) - 0.08f, std::abs(y - 0.5f) - 0.12f);
      // The half height grows from 0.12 where the cone meets the box to 0.384 at x = 0.5.
      const float cone = std::max({0.28f - x, x - 0.5f, std::abs(y - 0.5f) - (0.12f + (x - 0.28f) * 1.2f)});
      float d = std::min(box, cone);
      if (!off) {
        const float r = dm::hypot(x - 0.45f, y - 0.5f);
        const float waves = std::min(std::abs(r - 0.22f), std::abs(r - 0.36f)) - 0.035f;
        // Only what lies right of x = 0.58 is kept, which leaves arcs of the two rings.
        d = std::min(d, std::max(waves, 0.58f - x));
      } else {
        const float u = x - 0.77f, v = y - 0.5f;
        // Dividing by the square root of 2 turns the differences into true distances from the two
        // diagonals; the next line trims the cross to a square.
        const float cross = std::min(std::abs(u - v), std::abs(u + v)) / std::sqrt(2.f) - 0.035f;
        d = std::min(d, std::max(cross, std::max(std::abs(u), std::abs(v)) - 0.15f));
      }
      c[3] = cover(d, px);
    });
  if (name == "gradient") return paint(n, [](float, float y, float* c) { c[3] = 1 - y; });
  return {};
}

int sprite_border(std::string_view name) {
  if (name == "rounded" || name == "round") return 32;
  return 0;
}

Pixels load_sprite_file(std::string_view name, const std::vector<std::filesystem::path>& dirs) {
  // Names are looked up as files, so nothing that could leave the sprite folders is tried.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return {};
  // Earlier folders win. A file that exists but cannot be read is passed over and the next folder
  // is tried.
  for (const auto& dir : dirs) {
    const auto path = dir / (std::string(name) + ".png");
    // With an error code, exists reports a failed look-up as false and does not throw.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    std::string error;
    Pixels p = read_png(path, error);
    if (!p.empty()) return p;
  }
  return {};
}

bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error) {
  if (pixels.empty()) {
    error = "nothing to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4)) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

Pixels read_png(const std::filesystem::path& path, std::string& error) {
  int w = 0, h = 0, comp = 0;
  // The last argument asks for four channels whatever the file holds; comp receives the file's own
  // count.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &comp, 4);
  if (!data) {
    error =
        "cannot read " + path.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return {};
  }
  // The pixels are copied before stb's buffer is freed. Widening w first keeps the product from
  // overflowing int.
  Pixels p{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(data);
  return p;
}

}  // namespace eng
