#include "content/features/text_scale.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "content/ui_kit/ui_kit.h"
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

// The box grown by g, held at fx of its width (0: its left edge stays, for left-aligned
// text) and about its middle upright.
Rect grown(const Rect& r, float g, float fx) {
  const float w = r.w * g, h = r.h * g;
  return {r.x + (r.w - w) * fx, r.y + (r.h - h) / 2, w, h};
}

// Where along its width a box holds still as it grows: its text's aligned side.
float hold_x(const eng::Object& o) {
  const auto* t = o.get<eng::Text>();
  if (!t) return 0.5f;
  const int column = static_cast<int>(t->align()) % 3;  // left, centre, right in each row
  return column == 0 ? 0.f : column == 2 ? 1.f : 0.5f;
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

Rect room_of(const eng::Object& o) {
  const eng::Object* parent = o.transform().parent();
  if (!parent || ui::spans_screen(*parent)) {
    const eng::CanvasSpace c = eng::canvas_space(o.scene().game());
    return {0, 0, c.width, c.height};
  }
  if (const auto* pr = parent->get<eng::RectTransform>()) return pr->canvas_rect();
  return {0, 0, 0, 0};
}

// Boxes of one size under one parent (a column of rows, a row of buttons) grow together,
// so they stay even; each group takes the largest growth up to scale that keeps every box
// in its room, off the siblings it does not overlap now and off the others of its group.
float room_to_grow(const std::vector<eng::Object*>& group, float scale) {
  const eng::Object* parent = group.front()->transform().parent();
  struct Member {
    Rect now;
    float fx;
    Rect room;
  };
  std::vector<Member> members;
  for (const eng::Object* o : group)
    members.push_back({o->get<eng::RectTransform>()->canvas_rect(), hold_x(*o), room_of(*o)});
  std::vector<Rect> others;
  if (parent)
    for (const eng::Object* s : parent->transform().children())
      if (const auto* sr = s->get<eng::RectTransform>();
          sr && std::find(group.begin(), group.end(), s) == group.end())
        others.push_back(sr->canvas_rect());
  // Steps of 5 %: finer is not visible on a label.
  for (float g = scale; g > 1; g -= 0.05f) {
    bool ok = true;
    for (std::size_t i = 0; ok && i < members.size(); ++i) {
      const Member& m = members[i];
      const Rect r = grown(m.now, g, m.fx);
      if (m.room.w > 0 && !inside(r, m.room)) ok = false;
      for (const Rect& c : others)
        if (ok && !overlaps(c, m.now) && overlaps(c, r)) ok = false;
      for (std::size_t j = 0; ok && j < members.size(); ++j)
        if (j != i && !overlaps(members[j].now, m.now) &&
            overlaps(grown(members[j].now, g, members[j].fx), r))
          ok = false;
    }
    if (ok) return g;
  }
  return 1;
}

// Scales the box of o by g, held at fx of its width, and the boxes inside it with it.
void grow(eng::Object& o, float g, float fx, bool top = true) {
  auto* r = o.get<eng::RectTransform>();
  if (!r || !fixed(*r)) return;
  if (top)  // the held point stays where it is, wherever the pivot is
    r->anchored_position += (r->pivot - eng::Vec2(fx, 0.5f)) * r->size * (g - 1);
  else  // inside a grown box, places measured from its corner scale too
    r->anchored_position *= g;
  r->size *= g;
  for (eng::Object* child : o.transform().children()) grow(*child, g, fx, false);
}

}  // namespace

void apply_text_scale(eng::Scene& scene) {
  const auto* settings = scene.game().find_service<eng::UserSettings>();
  if (!settings) return;
  const float scale = std::clamp(settings->text_scale, 1.f, 2.f);
  if (scale == 1.f) return;
  const std::vector<eng::Text*> texts = scene.find_all<eng::Text>(true);
  // The holders, grouped by parent and size, in the scene's order.
  std::vector<std::vector<eng::Object*>> groups;
  const auto key = [](const eng::Object& o) {
    const auto* r = o.get<eng::RectTransform>();
    return std::tuple(o.transform().parent(), r->size.x, r->size.y);
  };
  std::vector<eng::Object*> seen;
  for (eng::Text* t : texts) {
    eng::Object& h = holder_of(t->object());
    const auto* r = h.get<eng::RectTransform>();
    if (!r || !fixed(*r) || std::find(seen.begin(), seen.end(), &h) != seen.end()) continue;
    seen.push_back(&h);
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const auto& gr) { return key(*gr.front()) == key(h); });
    if (g == groups.end())
      groups.push_back({&h});
    else
      g->push_back(&h);
  }
  std::map<const eng::Object*, float> growth;
  for (const auto& group : groups) {
    const float g = room_to_grow(group, scale);
    for (eng::Object* h : group) {
      const float fx = hold_x(*h);
      if (g > 1) grow(*h, g, fx);
      growth[h] = g;
    }
  }
  for (eng::Text* t : texts) {
    eng::Object& h = holder_of(t->object());
    const auto it = growth.find(&h);
    const float g = it == growth.end() ? 1.f : it->second;
    // A label that is its own box, or a caption filling its button, takes the whole scale
    // and is fitted to the grown box; a label beside other pictures inside a button grows
    // only with the button, so its letters stay off them.
    t->set_font_size(t->font_size() * (&h == &t->object() || fills(t->object(), h) ? scale : g));
  }
}

}  // namespace content
