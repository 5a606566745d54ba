/*
 * Turns pointer presses and menu commands into hooks, clicks and focus moves on the scene's
 * buttons. Each request walks the root canvases again, so a button hidden or disabled since the
 * last one drops out of the lists. pointer_down stores what it landed on and pointer_up uses it
 * up, so the two must come in that order. The focus outlives single commands and is looked up in a
 * new list before it is clicked, moved from or reported. A showing ad is tested for first in
 * pointer_down, pointer_up and command, and keeps them from the scene.
 */
#include "app/ui_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/platform/ad_overlay.h"
#include "engine/vehicle/vehicle.h"

namespace app {
namespace {

// An inactive object ends the walk for its whole subtree, while a disabled button still has its
// children visited. Parents go in before their children, which gives the draw order.
void collect(eng::Object& o, std::vector<eng::Button*>& out) {
  if (!o.active_self()) return;
  if (auto* b = o.get<eng::Button>(); b && b->is_active_and_enabled() && o.get<eng::RectTransform>()) out.push_back(b);
  for (eng::Object* child : o.transform().children()) collect(*child, out);
}

// A disabled button does not settle the answer: the same object can still take the pointer through
// its image. A button that is enabled but not interactable counts too, so it covers what lies
// under it.
bool pointer_target(const eng::Object& o) {
  if (!o.get<eng::RectTransform>()) return false;
  if (auto* b = o.get<eng::Button>(); b && b->is_active_and_enabled()) return true;
  const auto* img = o.get<eng::Image>();
  return img && img->is_active_and_enabled() && img->raycast_target;
}

void collect_targets(eng::Object& o, std::vector<eng::Object*>& out) {
  if (!o.active_self()) return;
  if (pointer_target(o)) out.push_back(&o);
  for (eng::Object* child : o.transform().children()) collect_targets(*child, out);
}

// Pointer hooks of every enabled component of o, as the engine's own press does.
template <class Hook>
void deliver(eng::Object& o, Hook hook) {
  eng::Ref<eng::Object> alive(o);
  const auto& comps = o.components();
  for (std::size_t i = 0; i < comps.size() && alive; ++i)
    if (comps[i]->is_active_and_enabled()) hook(*comps[i]);
}

// The walk starts at the parent, so a canvas does not count as its own ancestor.
bool nested_canvas(const eng::Object& o) {
  for (const eng::Object* p = o.transform().parent(); p; p = p->transform().parent())
    if (p->get<eng::Canvas>()) return true;
  return false;
}

// Needs a button with a RectTransform, which collect makes sure of.
eng::Vec2 centre(const eng::Button& b) {
  const auto r = b.object().get<eng::RectTransform>()->canvas_rect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

eng::AdOverlay* showing_ad(eng::Game& game) {
  auto* overlay = game.find_service<eng::AdOverlay>();
  return overlay && overlay->showing() ? overlay : nullptr;
}

}  // namespace

namespace {
std::vector<eng::Canvas*> root_canvases(eng::Scene& scene) {
  std::vector<eng::Canvas*> canvases = scene.find_all<eng::Canvas>();
  // The walk from a root canvas reaches nested ones anyway; left in, their buttons would be listed
  // twice.
  std::erase_if(canvases, [](eng::Canvas* c) { return nested_canvas(c->object()); });
  // The sort is stable so that canvases with equal sort_order keep the order find_all gave them.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const eng::Canvas* a, const eng::Canvas* b) { return a->sort_order < b->sort_order; });
  return canvases;
}
}  // namespace

std::vector<eng::Button*> UiControl::reachable_buttons(eng::Scene& scene) {
  std::vector<eng::Button*> out;
  for (eng::Canvas* c : root_canvases(scene)) collect(c->object(), out);
  return out;
}

std::vector<eng::Object*> UiControl::pointer_targets(eng::Scene& scene) {
  std::vector<eng::Object*> out;
  for (eng::Canvas* c : root_canvases(scene)) collect_targets(c->object(), out);
  return out;
}

eng::Object* UiControl::hit(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) const {
  if (!game.has_scene()) return nullptr;
  // canvas_rect is in reference units, so the window position is converted before the test.
  const eng::Vec2 ref = view.to_reference(at);
  auto targets = pointer_targets(game.scene());
  // Targets are in draw order, so going backwards finds the topmost first: with a panel drawn over
  // a button, the panel is returned.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    if ((*it)->get<eng::RectTransform>()->canvas_rect().contains(ref)) return *it;
  return nullptr;
}

bool UiControl::pointer_down(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) {
  // Only hides the focus; focus_ is kept, so the next key command can reveal it where it was.
  show_focus_ = false;
  if (eng::AdOverlay* ad = showing_ad(game)) {
    // Unlike the widgets' rectangles, this one is tested in window pixels.
    if (eng::full_screen_ad_close_rect(view.width, view.height).contains(at)) ad->close();
    return true;  // the ad covers the game: nothing under it is pressed
  }
  game.input().add_pointer({at, true});
  eng::Object* target = hit(game, at, view);
  pressed_object_.reset(target);
  pressed_.reset(target ? target->get<eng::Button>() : nullptr);
  // Held controls (pedals, the wheel's halves) act from the press, not the release.
  if (target) deliver(*target, [&](eng::Component& c) { c.on_pointer_down(eng::PointerEvent{at}); });
  return target != nullptr;
}

void UiControl::pointer_up(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) {
  if (showing_ad(game)) {
    pressed_object_.reset();
    pressed_.reset();
    return;
  }
  game.input().add_pointer({at, false});
  eng::Object* was = pressed_object_.get();
  eng::Button* button = pressed_.get();
  pressed_object_.reset();
  pressed_.reset();
  if (!was) return;
  deliver(*was, [&](eng::Component& c) { c.on_pointer_up(eng::PointerEvent{at}); });
  // A press counts when it is let go over the control it started on, as on a phone; the
  // pointer hooks have run already, so only the click is left of Button::click().
  if (button && button->is_active_and_enabled() && button->interactable && hit(game, at, view) == was)
    button->on_click.raise();
}

bool UiControl::menu_navigation(eng::Game& game) {
  if (!game.has_scene()) return false;
  // Tested before the vehicles, so a paused drive (scale 0) gives the arrows to the menu even
  // though a player's car is in the scene.
  if (game.clock().time_scale() < 0.5f) return true;  // paused or an ad break: menus are up
  for (const eng::Vehicle* v : game.scene().find_all<eng::Vehicle>())
    if (v->player_controlled) return false;
  return true;
}

void UiControl::move_focus(eng::Game& game, eng::UiCommand direction) {
  auto buttons = reachable_buttons(game.scene());
  // reachable_buttons keeps buttons that are not interactable; the focus must not stop on them.
  std::erase_if(buttons, [](eng::Button* b) { return !b->interactable; });
  if (buttons.empty()) {
    focus_.reset();
    return;
  }
  // Reading order: top to bottom, then left to right.
  std::stable_sort(buttons.begin(), buttons.end(), [](eng::Button* a, eng::Button* b) {
    const eng::Vec2 ca = centre(*a), cb = centre(*b);
    if (std::abs(ca.y - cb.y) > 4) return ca.y > cb.y;
    return ca.x < cb.x;
  });
  eng::Button* current = focus_.get();
  auto pos = std::find(buttons.begin(), buttons.end(), current);
  // Also reached when the button focused before has been hidden, disabled or made
  // non-interactable.
  if (pos == buttons.end()) {
    focus_.reset(buttons.front());  // the first key press shows where the focus is
    return;
  }
  if (direction == eng::UiCommand::Next || direction == eng::UiCommand::Previous) {
    const auto n = static_cast<long>(buttons.size());
    long i = (pos - buttons.begin()) + (direction == eng::UiCommand::Next ? 1 : -1);
    // Adding n before the second remainder keeps the index from going negative: with 3 buttons,
    // Previous from 0 gives (-1 + 3) % 3 = 2, and Next from 2 gives 0.
    focus_.reset(buttons[static_cast<std::size_t>((i % n + n) % n)]);
    return;
  }
  // Activate matches none of these and leaves dir at zero, so along is 0 for each button and the
  // focus stays where it is.
  eng::Vec2 dir{0, 0};
  if (direction == eng::UiCommand::Up) dir = {0, 1};
  if (direction == eng::UiCommand::Down) dir = {0, -1};
  if (direction == eng::UiCommand::Left) dir = {-1, 0};
  if (direction == eng::UiCommand::Right) dir = {1, 0};
  const eng::Vec2 from = centre(*current);
  eng::Button* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (eng::Button* b : buttons) {
    if (b == current) continue;
    const eng::Vec2 d = centre(*b) - from;
    const float along = glm::dot(d, dir);
    if (along <= 1) continue;
    // Straight ahead beats a little closer but off to the side.
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Going Right, a button 100 straight ahead scores 100, while one 60 ahead and 30 aside scores
    // 60 + 2.5 * 30 = 135, so the first wins.
    const float score = along + 2.5f * across;
    if (score < best_score) {
      best_score = score;
      best = b;
    }
  }
  // With nothing ahead the focus stays put; directions do not wrap round as Next and Previous do.
  if (best) focus_.reset(best);
}

void UiControl::command(eng::Game& game, eng::UiCommand command, bool from_arrow_keys) {
  if (!game.has_scene()) return;
  if (eng::AdOverlay* ad = showing_ad(game)) {
    // A gamepad or keyboard player closes the ad with the button that would press.
    if (command == eng::UiCommand::Activate || command == eng::UiCommand::Back) ad->close();
    return;
  }
  // Comes before the arrow key test, so pausing works while the player drives.
  if (command == eng::UiCommand::Pause) {
    eng::click(game.scene(), "PGame");
    return;
  }
  if (from_arrow_keys && !menu_navigation(game)) return;
  if (command == eng::UiCommand::Back) return;
  if (command == eng::UiCommand::Activate) {
    auto buttons = reachable_buttons(game.scene());
    eng::Button* f = focus_.get();
    // A hidden focus is not clicked: the first Activate after a pointer press only shows it, and
    // the second one clicks.
    if (show_focus_ && f && std::find(buttons.begin(), buttons.end(), f) != buttons.end()) {
      f->click();
      return;
    }
    show_focus_ = true;
    move_focus(game, command);
    return;
  }
  // Read before the flag is set, to tell a revealing move from a real one.
  const bool was_shown = show_focus_;
  show_focus_ = true;
  // The first move only reveals the focus where it is.
  if (!was_shown && focus_) {
    auto buttons = reachable_buttons(game.scene());
    if (std::find(buttons.begin(), buttons.end(), focus_.get()) != buttons.end()) return;
  }
  move_focus(game, command);
}

eng::UiState UiControl::state(eng::Game& game) {
  eng::UiState s;
  s.pressed = pressed_.get();
  if (show_focus_ && game.has_scene()) {
    // The list holds no null, so this lookup rejects an empty focus as well as one no longer
    // reachable.
    auto buttons = reachable_buttons(game.scene());
    if (std::find(buttons.begin(), buttons.end(), focus_.get()) != buttons.end()) s.focused = focus_.get();
  }
  return s;
}

}  // namespace app
