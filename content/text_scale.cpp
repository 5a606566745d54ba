#include "content/text_scale.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "content/ui_kit.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/widgets.h"

namespace content {
namespace {

using Rect = eng::RectTransform::Rect;

bool fixed(const eng::RectTransform& r) { return r.anchor_min == r.anchor_max; }

bool overlaps(const Rect& a, const Rect& b) {
  return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) &&
         std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
}

bool inside(const Rect& r, const Rect& room) {
  // Half a pixel of slack: boxes laid edge to edge with their parent stay allowed.
  constexpr float kSlack = 0.5f;
  return r.x >= room.x - kSlack && r.y >= room.y - kSlack && r.x + r.w <= room.x + room.w + kSlack &&
         r.y + r.h <= room.y + room.h + kSlack;
}

Rect grown(const Rect& r, float g) {
  const float w = r.w * g, h = r.h * g;
  return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

// What grows for a label: the button it captions, else the label itself.
eng::Object& holder_of(eng::Object& label) {
  eng::Object* p = label.transform().parent();
  if (p && p->get<eng::Button>() && p->get<eng::RectTransform>()) return *p;
  return label;
}

bool fills(const eng::Object& label, const eng::Object& button) {
  const auto a = label.get<eng::RectTransform>()->canvas_rect(),
             b = button.get<eng::RectTransform>()->canvas_rect();
  return a.w >= b.w - 0.5f && a.h >= b.h - 0.5f;
}

// The largest growth up to scale that keeps the box in its room and off its siblings.
float room_to_grow(const eng::Object& o, float scale) {
  const Rect now = o.get<eng::RectTransform>()->canvas_rect();
  const eng::Object* parent = o.transform().parent();
  Rect room{0, 0, 0, 0};
  if (!parent || ui::spans_screen(*parent)) {
    const eng::CanvasSpace c = eng::canvas_space(o.scene().game());
    room = {0, 0, c.width, c.height};
  } else if (const auto* pr = parent->get<eng::RectTransform>()) {
    room = pr->canvas_rect();
  }
  std::vector<Rect> clear;  // siblings it does not overlap now
  if (parent)
    for (const eng::Object* s : parent->transform().children())
      if (const auto* sr = s->get<eng::RectTransform>(); s != &o && sr)
        if (const Rect r = sr->canvas_rect(); !overlaps(r, now)) clear.push_back(r);
  // Steps of 5 %: finer is not visible on a label.
  for (float g = scale; g > 1; g -= 0.05f) {
    const Rect r = grown(now, g);
    if (room.w > 0 && !inside(r, room)) continue;
    if (std::none_of(clear.begin(), clear.end(), [&](const Rect& c) { return overlaps(c, r); })) return g;
  }
  return 1;
}

// Scales the box of o about its middle, and the boxes inside it with it.
void grow(eng::Object& o, float g, bool top = true) {
  auto* r = o.get<eng::RectTransform>();
  if (!r || !fixed(*r)) return;
  if (top)  // about its middle, wherever its pivot is
    r->anchored_position += (r->pivot - eng::Vec2(0.5f)) * r->size * (g - 1);
  else  // inside a grown box, places measured from its corner scale too
    r->anchored_position *= g;
  r->size *= g;
  for (eng::Object* child : o.transform().children()) grow(*child, g, false);
}

}  // namespace

void apply_text_scale(eng::Scene& scene) {
  const auto* settings = scene.game().find_service<eng::UserSettings>();
  if (!settings) return;
  const float scale = std::clamp(settings->text_scale, 1.f, 2.f);
  if (scale == 1.f) return;
  const std::vector<eng::Text*> texts = scene.find_all<eng::Text>(true);
  std::vector<eng::Object*> holders;
  for (eng::Text* t : texts) {
    eng::Object& h = holder_of(t->object());
    if (std::find(holders.begin(), holders.end(), &h) == holders.end()) holders.push_back(&h);
  }
  std::vector<std::pair<const eng::Object*, float>> growth;
  for (eng::Object* h : holders) {
    const auto* r = h->get<eng::RectTransform>();
    const float g = r && fixed(*r) ? room_to_grow(*h, scale) : 1.f;
    if (g > 1) grow(*h, g);
    growth.emplace_back(h, g);
  }
  for (eng::Text* t : texts) {
    eng::Object& h = holder_of(t->object());
    const float g =
        std::find_if(growth.begin(), growth.end(), [&](const auto& e) { return e.first == &h; })->second;
    // A label that is its own box, or a caption filling its button, takes the whole scale
    // and is fitted to the grown box; a label beside other pictures inside a button grows
    // only with the button, so its letters stay off them.
    t->set_font_size(t->font_size() * (&h == &t->object() || fills(t->object(), h) ? scale : g));
  }
}

}  // namespace content
