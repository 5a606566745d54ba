/*
 * Builds a scene's UI so that boxes keep their place on windows of other shapes. Each box made
 * through group() passes through rect(), which asks spans_screen() about the parent: under a
 * screen-wide parent auto_anchor() picks the edge or middle to hold on to, elsewhere the box
 * counts from the parent's bottom left. place_at() turns that choice into anchors, size and
 * offset, and hold() runs the same step again with an anchor the caller picks.
 */
#include "content/ui_kit/ui_kit.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace content::ui {
namespace {

const eng::Vec2 kScreen{eng::kReferenceWidth, eng::kReferenceHeight};

// The pivot is not compared, because with no extra size and no offset it does not move the
// rectangle.
bool stretched_full(const eng::RectTransform& r) {
  return r.anchor_min == eng::Vec2(0, 0) && r.anchor_max == eng::Vec2(1, 1) && r.size == eng::Vec2(0, 0) &&
         r.anchored_position == eng::Vec2(0, 0);
}

// The parent's size when the screen is 1280x720, which is what the boxes' numbers mean.
eng::Vec2 reference_size(const eng::Object* parent) {
  // The canvas itself may be larger than the reference at this moment, so its real size must not
  // be used here.
  if (!parent || spans_screen(*parent)) return kScreen;
  const auto* r = parent->get<eng::RectTransform>();
  if (!r) return kScreen;
  if (r->anchor_min == r->anchor_max) return r->size;
  const auto cr = r->canvas_rect();
  return {cr.w, cr.h};
}

// Places o's box so that it sits at box when its parent has its reference size, held at
// anchor along each axis; an anchor below zero on an axis stretches that axis instead.
void place_at(eng::RectTransform& r, Box box, eng::Vec2 anchor, eng::Vec2 parentSize) {
  r.pivot = {0.5f, 0.5f};
  for (int k = 0; k < 2; ++k) {
    const float centre = k == 0 ? box.x : box.y, extent = k == 0 ? box.w : box.h;
    if (anchor[k] < 0) {
      r.anchor_min[k] = 0;
      r.anchor_max[k] = 1;
      // On a stretched axis size is the difference from the parent: 1240 wide on 1280 gives -40,
      // which leaves 20 at each side at any width.
      r.size[k] = extent - parentSize[k];
      r.anchored_position[k] = centre - parentSize[k] / 2;
    } else {
      r.anchor_min[k] = r.anchor_max[k] = anchor[k];
      r.size[k] = extent;
      // Offset from the anchor: centre 1200 held at 1 on 1280 gives -80, so a parent 1600 wide
      // puts the centre at 1520.
      r.anchored_position[k] = centre - anchor[k] * parentSize[k];
    }
  }
}

eng::RectTransform& rect(eng::Object& o, Box b) {
  auto& r = o.add<eng::RectTransform>();
  const eng::Object* parent = o.transform().parent();
  // Reads the parent, so o must already be attached to it.
  if (parent && spans_screen(*parent))
    place_at(r, b, auto_anchor(b), kScreen);
  else
    place_at(r, b, {0, 0}, reference_size(parent));
  return r;
}

}  // namespace

// Climbs until it meets a Canvas; one ancestor on the way that is not fully stretched, or a root
// without a Canvas, makes it false.
bool spans_screen(const eng::Object& o) {
  if (o.get<eng::Canvas>()) return true;
  const auto* r = o.get<eng::RectTransform>();
  const eng::Object* parent = o.transform().parent();
  return r && parent && stretched_full(*r) && spans_screen(*parent);
}

// Across, the thirds end at about 427 and 853, so centres 100, 640 and 1200 give 0, 0.5 and 1. The
// -1 is no position but the mark place_at() reads as stretch.
eng::Vec2 auto_anchor(Box box) {
  eng::Vec2 a;
  for (int k = 0; k < 2; ++k) {
    const float centre = k == 0 ? box.x : box.y, extent = k == 0 ? box.w : box.h;
    if (extent >= kScreen[k])
      a[k] = -1;  // as wide (high) as the screen: stretches with it
    else if (centre < kScreen[k] / 3)
      a[k] = 0;
    else if (centre > kScreen[k] * 2 / 3)
      a[k] = 1;
    else
      a[k] = 0.5f;
  }
  return a;
}

// Does nothing on an object without a RectTransform. A negative anchor component stretches that
// axis.
void hold(eng::Object& o, eng::Vec2 anchor) {
  auto* r = o.get<eng::RectTransform>();
  if (!r) return;
  const eng::Vec2 parentSize = reference_size(o.transform().parent());
  // Where the box sits at the reference size, from its present anchors.
  Box box{0, 0, 0, 0};
  for (int k = 0; k < 2; ++k) {
    const float lo = parentSize[k] * r->anchor_min[k], hi = parentSize[k] * r->anchor_max[k];
    const float extent = hi - lo + r->size[k];
    // The last term moves from the pivot to the centre, since place_at() resets the pivot to the
    // middle. Anchors 0 and 1 with size -40 on 1280 give extent 1240 and, without offset, centre
    // 640.
    const float centre =
        lo + (hi - lo) * r->pivot[k] + r->anchored_position[k] + extent * (0.5f - r->pivot[k]);
    (k == 0 ? box.x : box.y) = centre;
    (k == 0 ? box.w : box.h) = extent;
  }
  place_at(*r, box, anchor, parentSize);
}

eng::Object& canvas(eng::Scene& scene, const std::string& name, int sort_order) {
  auto& o = scene.create(name);
  o.set_layer(5);
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.size = {0, 0};
  o.add<eng::Canvas>().sort_order = sort_order;
  return o;
}

eng::Object& group(eng::Object& parent, const std::string& name, Box box) {
  auto& o = parent.scene().create(name, &parent);
  o.set_layer(5);
  rect(o, box);
  return o;
}

// Under a canvas this counts as screen-wide, so boxes placed in it hold on to the screen's edges.
// Giving it an offset or a size ends that for boxes added later.
eng::Object& fill(eng::Object& parent, const std::string& name) {
  auto& o = parent.scene().create(name, &parent);
  o.set_layer(5);
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 1};
  r.size = {0, 0};
  return o;
}

eng::Image& image(eng::Object& parent, const std::string& name, Box box, eng::Color color,
                  const std::string& sprite) {
  auto& o = group(parent, name, box);
  auto& img = o.add<eng::Image>();
  img.color = color;
  img.sprite = sprite;
  return img;
}

eng::Text& label(eng::Object& parent, const std::string& name, Box box, const std::string& text, float size,
                 eng::Color color, eng::TextAlign align) {
  auto& o = group(parent, name, box);
  auto& t = o.add<eng::Text>();
  t.set_text(text);
  t.set_font_size(size);
  t.set_color(color);
  t.set_align(align);
  return t;
}

eng::Button& button(eng::Object& parent, const std::string& name, Box box, const std::string& caption,
                    std::function<void()> fn, eng::Color color, float text_size) {
  auto& img = image(parent, name, box, color, "round");
  auto& b = img.object().add<eng::Button>();
  if (fn) b.on_click.add(std::move(fn));
  if (!caption.empty())
    label(img.object(), "Caption", {box.w / 2, box.h / 2, box.w, box.h}, caption, text_size);
  return b;
}

void mark_back_controls(eng::Scene& scene, std::initializer_list<std::string_view> names) {
  for (eng::Button* b : scene.find_all<eng::Button>(true))
    for (std::string_view name : names)
      if (b->object().name() == name) b->back_control = true;
}

eng::Text* text_of(eng::Object& o) { return o.get<eng::Text>(); }

}  // namespace content::ui
