#pragma once
// UI widgets as the game reads and writes them. Drawing is the window backend's job; the
// state here is the same headless and in a window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/ui/text_mesh.h"

namespace eng {

class Game;
class Scene;
class FontAtlas;
class UiSystem;

// The canvas lays widgets out in reference pixels: 1280x720 on a 16:9 window.
inline constexpr float kReferenceWidth = 1280;
inline constexpr float kReferenceHeight = 720;

// How reference pixels sit on a window. One scale for both axes, set by whichever side
// binds (720 high or 1280 wide), so nothing is squashed; along the other side the canvas
// grows past the reference size and widgets anchored to edges and corners move out with
// them, while those anchored to the middle keep their places around the centre.
struct CanvasSpace {
  float screen_width = kReferenceWidth;  // window pixels
  float screen_height = kReferenceHeight;
  float scale = 1;  // window pixels per reference pixel
  // The canvas in reference pixels: at least 1280x720, the window's shape.
  float width = kReferenceWidth;
  float height = kReferenceHeight;

  // A window of that size (sizes below one pixel count as one).
  static CanvasSpace of_screen(float width, float height);
  // Reference pixels (y up, origin bottom left) to window pixels (y down) and back.
  Vec2 to_window(Vec2 ref) const { return {ref.x * scale, screen_height - ref.y * scale}; }
  Vec2 to_reference(Vec2 win) const { return {win.x / scale, (screen_height - win.y) / scale}; }
};
// The canvas of the game's screen (Gui::screen_width/height; headless 1280x720).
CanvasSpace canvas_space(Game& game);

struct PointerEvent {
  Vec2 position;  // screen pixels, origin top left
};

// Anchored rectangle of a widget, in reference pixels relative to its parent's rectangle
// (the canvas when the parent has none). Anchors and pivot are fractions, (0, 0) bottom left.
class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0, 0};
  Vec2 size{100, 100};

  struct Rect {
    float x, y, w, h;  // bottom-left corner and size, reference pixels, y up
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // The rectangle on the canvas, resolved through the parents' rectangles; a root's parent
  // is the whole canvas of the game's screen (see CanvasSpace). The result is kept and
  // worked out again only when a field above, the parent's rectangle or the canvas changed,
  // so a still layout costs a comparison per level, not a resolve.
  Rect canvas_rect() const;
  // How many times the rectangle has been worked out (layout work, for tests and benches).
  int layout_count() const { return layouts_; }
  bool add_look(Hash64& key) const override;

 private:
  struct Inputs {
    Vec2 anchor_min, anchor_max, pivot, anchored_position, size;
    Rect parent;
    friend bool operator==(const Inputs&, const Inputs&) = default;
  };
  Rect parent_rect() const;

  mutable Inputs built_{};
  mutable Rect rect_{};
  mutable bool built_once_ = false;
  mutable int layouts_ = 0;
  // The parent whose rectangle this one hangs from, found again when the object moves.
  mutable const Object* parent_object_ = nullptr;
  mutable Ref<RectTransform> parent_rt_;
};

// Marks the root of a UI tree; draw order is the order of objects under it. Canvases join
// their scene's UiSystem when enabled, so drawing and the hit test find them without a
// search of every component of the scene.
class Canvas : public Component {
 public:
  int sort_order = 0;

  Canvas();
  // The order canvases were made in, which breaks ties of sort_order.
  std::uint64_t serial() const { return serial_; }
  void on_enable() override;
  // Joins the UiSystem of a scene it was carried into (an object kept across loads).
  void late_update() override;
  bool add_look(Hash64& key) const override;

 private:
  friend class UiSystem;
  void join_ui_system();
  std::uint64_t serial_;
  std::weak_ptr<char> ui_token_;
};

// A text label. Its mesh (glyph quads in the label's local space, see TextVertex) is rebuilt
// by the scene's UiSystem in frame step 9 whenever the text, colour, size, alignment, wrap,
// font or rectangle changed, or a component on the object was enabled or disabled; the
// enabled components of the object then edit it through on_mesh_rebuild, in their order.
class Text : public Component {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string text);
  Color color() const { return color_; }
  void set_color(Color color);
  float font_size() const { return font_size_; }
  void set_font_size(float size);
  TextAlign align() const { return align_; }
  void set_align(TextAlign align);
  bool wrap() const { return wrap_; }
  void set_wrap(bool wrap);
  // The atlas the label is drawn from; nullptr (the default) means FontAtlas::get_default().
  // A font set here must outlive the label.
  const FontAtlas* font() const { return font_; }
  void set_font(const FontAtlas* font);
  // The size the label is drawn at: font_size(), or smaller when the text would not fit its
  // rectangle at that size (never below kMinFitSize). Set by the last mesh build.
  float shown_font_size() const { return shown_font_size_; }
  static constexpr float kMinFitSize = 8;

  // The mesh after the effects of its object, rebuilt in frame step 9 when dirty.
  const TextMesh& mesh() const { return mesh_; }
  TextMesh& mutable_mesh() { return mesh_; }
  bool mesh_dirty() const { return dirty_; }
  // Forces a rebuild (an effect was switched on or changed).
  void mark_dirty() { dirty_ = true; }
  void clear_dirty() { dirty_ = false; }
  // How many times the mesh has been built.
  int rebuild_count() const { return rebuilds_; }

  void on_enable() override;
  // Joins the UiSystem of a scene it was carried into (an object kept across loads).
  void late_update() override;
  bool add_look(Hash64& key) const override;

 private:
  friend class UiSystem;
  void join_ui_system();

  std::string text_;
  Color color_ = kWhite;
  float font_size_ = 32;
  float shown_font_size_ = 32;
  TextAlign align_ = TextAlign::Center;
  bool wrap_ = false;
  const FontAtlas* font_ = nullptr;
  TextMesh mesh_;
  bool dirty_ = true;
  int rebuilds_ = 0;
  // What the last build was made from, besides the flagged changes.
  std::weak_ptr<char> ui_token_;
  Vec2 built_size_{-1, -1};
  Vec2 built_pivot_{-1, -1};
  std::uint64_t built_effects_ = 0;
};

class Image : public Component {
 public:
  std::string sprite;  // sprite name (procedural or a shipped file)
  Color color = kWhite;
  float fill_amount = 1;  // 0..1, for filled bars
  bool raycast_target = true;
  bool add_look(Hash64& key) const override;
};

class Slider : public Component {
 public:
  float min_value = 0;
  float max_value = 1;
  float value() const { return value_; }
  // Clamped to [min_value, max_value].
  void set_value(float v);
  // value as a fraction of the range (0 when the range is empty).
  float normalized() const;
  bool add_look(Hash64& key) const override;

 private:
  float value_ = 0;
};

// Presses reach a button only through the hit test of UiInput (engine/input/ui_input.h), so a
// hidden or covered button cannot be pressed by any device or script.
class Button : public Component {
 public:
  bool interactable = true;
  Event on_click;
  // Escape and the pad's B press the topmost back control a press can reach: a panel's
  // close or back button, the pause button during play.
  bool back_control = false;
  // The pad's Start presses it while a press can reach it (the pause button).
  bool pause_control = false;
  // Where the keys' focus lands first on its screen (PLAY on the menu), rather than on the
  // first control in reading order.
  bool first_focus = false;
  // A button of a row of values (an options row's < and >): Left and Right on it, while it
  // has the keys' focus, step the row by -1 / +1 instead of moving the focus.
  std::function<void(int direction)> on_step;
  bool add_look(Hash64& key) const override;  // a button that cannot be pressed is drawn dimmed
};

// A moving highlight over a widget; shown while the component is enabled.
class Shine : public Component {
 public:
  bool add_look(Hash64& /*key*/) const override { return false; }  // its sweep moves by itself
};

}  // namespace eng
