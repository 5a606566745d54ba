#pragma once
// Pictures made in code: the tiling textures materials name and the UI's sprites. Kept as
// plain RGBA8 so they can be checked without a GL context.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first, 4 bytes a pixel
  bool empty() const { return width == 0 || height == 0; }
  // The pixel at (x, y), x from the left, y from the top.
  std::uint32_t at(int x, int y) const;
};

// Tiling material textures: "checker", "asphalt", "grass", "stripes", "concrete", "dirt".
// Empty for an unknown name (the material then shows its plain colour).
Pixels make_texture(std::string_view name);
// Metres of world a texture tile covers (its planar mapping in the world).
float texture_tile_metres(std::string_view name);

// UI sprites drawn in code: "" and "white" (plain), "rounded" or "round" (a rounded panel, drawn
// nine-sliced), "circle", "ring", "star", "coin", "arrow_left", "arrow_right", "pause",
// "play", "wheel" (a steering wheel), "gradient" (white at the top to clear at the bottom),
// "bar" (a pill for progress bars), "flag" (chequered), "warning", "sound_on", "sound_off".
// Empty for other names.
Pixels make_sprite(std::string_view name);
// Border in texture pixels kept unstretched when a sprite is nine-sliced (0: stretched whole).
int sprite_border(std::string_view name);

// A sprite shipped as a PNG: <dir>/<name>.png for the first dir that has it. Empty when none.
Pixels load_sprite_file(std::string_view name, const std::vector<std::filesystem::path>& dirs);

// Writes rgba rows (top first) as a PNG. False with error set on failure.
bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error);
// Reads a PNG as RGBA8; empty with error set on failure.
Pixels read_png(const std::filesystem::path& path, std::string& error);

}  // namespace eng
