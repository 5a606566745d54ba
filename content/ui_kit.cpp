/*
 * Builds a scene's UI as a tree of objects whose boxes are measured from their parent's bottom
 * left corner. A tree starts with canvas(), and further boxes hang under it or under one another.
 * image() and label() add their component to the object group() places, and button() adds a click
 * handler and a caption to an image.
 */
#include "content/ui_kit.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace content::ui {
namespace {

// Equal anchors make size the box's own size, and the middle pivot makes anchored_position its
// centre: {100, 40, 60, 20} covers x 70 to 130 and y 30 to 50.
eng::RectTransform& rect(eng::Object& o, Box b) {
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.pivot = {0.5f, 0.5f};
  r.anchored_position = {b.x, b.y};
  r.size = {b.w, b.h};
  return r;
}

}  // namespace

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
  // The caption's box counts from the button's corner, so a 200x60 button puts it at (100, 30). An
  // empty caption adds no child.
  if (!caption.empty())
    label(img.object(), "Caption", {box.w / 2, box.h / 2, box.w, box.h}, caption, text_size);
  return b;
}

// Sees only buttons that already exist, so call it after building them.
void mark_back_controls(eng::Scene& scene, std::initializer_list<std::string_view> names) {
  for (eng::Button* b : scene.find_all<eng::Button>(true))
    for (std::string_view name : names)
      if (b->object().name() == name) b->back_control = true;
}

// Null for a button, whose Text sits on its caption child.
eng::Text* text_of(eng::Object& o) { return o.get<eng::Text>(); }

}  // namespace content::ui
