#pragma once
// The 2D layer as triangles: the scene's canvases (images, sliders, buttons, text meshes,
// shine), the simulated networks' banners and full-screen ad, the keyboard/gamepad focus and
// the immediate pass's labels, in window pixels with y down. Built on the CPU so the layout
// can be checked without a GL context; the renderer uploads and draws it in order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace eng {

class Game;
class FontAtlas;
class Scene;

// Texture names a draw can use: a sprite name (see pixels.h) or kFontTexture.
inline constexpr const char* kFontTexture = "#font";

struct UiVertex {
  float x, y;  // window pixels, y down
  float u, v;  // texture coordinate
  Color color;
  // Shine band: x the band's centre along the widget (below -1: no shine), y and z the
  // vertex's place on the widget, 0..1.
  float shine_center = -10, shine_u = 0, shine_v = 0;
};

struct UiDraw {
  std::string texture;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

struct UiBatch {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiDraw> draws;
  void clear() {
    vertices.clear();
    indices.clear();
    draws.clear();
  }
};

// What the input side knows that the widgets do not.
struct UiState {
  const Button* pressed = nullptr;  // held down under the pointer
  const Button* focused = nullptr;  // the keyboard/gamepad focus
};

// Canvas reference pixels to window pixels: one scale for both axes (CanvasSpace), y flipped.
struct UiViewport {
  float width = kReferenceWidth, height = kReferenceHeight;
  CanvasSpace canvas() const { return CanvasSpace::of_screen(width, height); }
  Vec2 to_window(Vec2 ref) const { return canvas().to_window(ref); }
  // Window pixels to reference pixels (pointer positions).
  Vec2 to_reference(Vec2 win) const { return canvas().to_reference(win); }
};

// Where the full-screen ad's close control is, in window pixels.
RectTransform::Rect full_screen_ad_close_rect(float width, float height);

// Adds everything of the frame in draw order: canvases by sort order, then banners, the
// full-screen ad, the focus and the immediate labels. font may be null (no text drawn).
void build_ui(Game& game, const UiViewport& view, const UiState& state, const FontAtlas* font,
              float real_time, UiBatch& out);

// Whether some quad of the batch hides the whole width x height window: axis-aligned,
// reaching every edge, fully opaque in colour, without shine, of a texture opaque says has
// no see-through texel. Then nothing drawn before the 2D layer can be seen.
bool covers_window(const UiBatch& batch, float width, float height,
                   const std::function<bool(const std::string&)>& opaque);

// The parts, for tests and for the renderer's own overlays.
void add_quad(UiBatch& batch, const std::string& texture, const Vec2 corners[4], Vec2 uv0, Vec2 uv1,
              Color color);
void add_rect(UiBatch& batch, const std::string& texture, float x, float y, float w, float h, Color color);
// Text of the immediate kind (screen pixels, y down) through the font atlas.
void add_label(UiBatch& batch, const FontAtlas& font, float x, float y, float w, float h,
               const std::string& text, float size, Color color, TextAlign align);

// Tint of a button's image: pressed darker, non-interactable greyed and see-through.
Color button_tint(Color base, bool interactable, bool pressed);

}  // namespace eng
