/*
 * Holds the widgets' state and resolves their rectangles. A rectangle is worked out from its
 * ancestors down: each asks its parent's first, and the outermost takes the canvas derived from
 * the screen size. Text setters mark the label dirty only when a value really changes, and the
 * scene's UiSystem later builds the mesh from that mark. Labels and canvases join that system on
 * enable and check again in late update. The add_look methods put the fields a widget's picture
 * depends on into a key.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <atomic>

#include "engine/core/game.h"
#include "engine/core/hash.h"
#include "engine/core/scene.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"

namespace eng {

CanvasSpace CanvasSpace::of_screen(float width, float height) {
  CanvasSpace c;
  // The floor of one pixel keeps scale above zero for a window without size; the divisions below
  // and to_reference rely on that.
  c.screen_width = std::max(width, 1.f);
  c.screen_height = std::max(height, 1.f);
  // The smaller ratio wins so both reference sides fit: 1600x720 gives min(1.25, 1) = 1, so the
  // canvas is 1600 wide and 720 high.
  c.scale = std::min(c.screen_width / kReferenceWidth, c.screen_height / kReferenceHeight);
  // The binding side comes out at its reference size exactly, whatever the rounding.
  const bool height_binds = c.screen_height / kReferenceHeight <= c.screen_width / kReferenceWidth;
  c.width = height_binds ? c.screen_width / c.scale : kReferenceWidth;
  c.height = height_binds ? kReferenceHeight : c.screen_height / c.scale;
  return c;
}

CanvasSpace canvas_space(Game& game) {
  return CanvasSpace::of_screen(static_cast<float>(game.gui().screen_width()),
                                static_cast<float>(game.gui().screen_height()));
}

RectTransform::Rect RectTransform::parent_rect() const {
  const Object* p = object().transform().parent();
  // A parent without a rectangle may be given one later: look again each time.
  if (p != parent_object_ || !parent_rt_) {
    parent_object_ = p;
    parent_rt_.reset(p ? p->get<RectTransform>() : nullptr);
  }
  if (const RectTransform* pr = parent_rt_.get()) return pr->canvas_rect();
  const CanvasSpace c = canvas_space(object().scene().game());
  return {0, 0, c.width, c.height};
}

RectTransform::Rect RectTransform::canvas_rect() const {
  // Asking for the parent's rectangle here recurses to the root, so a change in any ancestor shows
  // up as a changed input.
  const Inputs now{anchor_min, anchor_max, pivot, anchored_position, size, parent_rect()};
  if (built_once_ && now == built_) return rect_;
  built_ = now;
  built_once_ = true;
  ++layouts_;
  const Rect& parent = now.parent;
  const float ax0 = parent.x + parent.w * anchor_min.x;
  const float ay0 = parent.y + parent.h * anchor_min.y;
  const float ax1 = parent.x + parent.w * anchor_max.x;
  const float ay1 = parent.y + parent.h * anchor_max.y;
  // Between stretched anchors the size is added to the anchors' span.
  const float w = (ax1 - ax0) + size.x;
  const float h = (ay1 - ay0) + size.y;
  // The pivot applies twice, along the anchors' span and inside the widget itself. With anchors 0
  // and 1 across a parent from 0 to 1280, size.x -40 and pivot 0.5, w is 1240, px 640 and the left
  // edge 20.
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchored_position.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchored_position.y;
  rect_ = {px - w * pivot.x, py - h * pivot.y, w, h};
  return rect_;
}

void Text::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  dirty_ = true;
}
void Text::set_color(Color color) {
  if (color == color_) return;
  color_ = color;
  dirty_ = true;
}
void Text::set_font_size(float size) {
  if (size == font_size_) return;
  font_size_ = size;
  dirty_ = true;
}
void Text::set_align(TextAlign align) {
  if (align == align_) return;
  align_ = align;
  dirty_ = true;
}

void Text::set_wrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  dirty_ = true;
}
void Text::set_font(const FontAtlas* font) {
  if (font == font_) return;
  font_ = font;
  dirty_ = true;
}

void Text::on_enable() {
  dirty_ = true;
  join_ui_system();
}

void Text::late_update() { join_ui_system(); }

void Text::join_ui_system() {
  // The token is expired before the first join and again once the system that gave it is gone;
  // otherwise this costs one check a frame.
  if (ui_token_.expired()) scene().system<UiSystem>().add(*this);
}

namespace {
std::atomic<std::uint64_t> next_canvas_serial{0};
}  // namespace

// Relaxed order is enough: the serial only has to be unique and rising, and it publishes no other
// data.
Canvas::Canvas() : serial_(next_canvas_serial.fetch_add(1, std::memory_order_relaxed)) {}

void Canvas::on_enable() { join_ui_system(); }

void Canvas::late_update() { join_ui_system(); }

void Canvas::join_ui_system() {
  if (ui_token_.expired()) scene().system<UiSystem>().add(*this);
}

void Slider::set_value(float v) {
  // The bounds may be given in either order, but std::clamp needs the lower one first.
  const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  value_ = std::clamp(v, lo, hi);
}

float Slider::normalized() const {
  if (max_value == min_value) return 0;
  return (value_ - min_value) / (max_value - min_value);
}

// ---- Looks: what each widget adds to the picture's key -------------------------------------

bool RectTransform::add_look(Hash64& key) const {
  key.add(anchor_min), key.add(anchor_max), key.add(pivot), key.add(anchored_position), key.add(size);
  return true;
}

bool Canvas::add_look(Hash64& key) const {
  key.add(sort_order);
  return true;
}

bool Text::add_look(Hash64& key) const {
  key.add(text_);
  key.add(color_), key.add(font_size_), key.add(align_), key.add(wrap_), key.add(font_);
  return true;
}

bool Image::add_look(Hash64& key) const {
  key.add(sprite);
  key.add(color), key.add(fill_amount);
  return true;
}

bool Slider::add_look(Hash64& key) const {
  key.add(min_value), key.add(max_value), key.add(value_);
  return true;
}

bool Button::add_look(Hash64& key) const {
  key.add(interactable);
  return true;
}

}  // namespace eng
