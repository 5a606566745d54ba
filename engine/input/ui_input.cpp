#include "engine/input/ui_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace {

Button* enabled_button(const Object& o) {
  auto* b = o.get<Button>();
  return b && b->is_active_and_enabled() ? b : nullptr;
}

bool pointer_target(const Object& o) {
  if (!o.get<RectTransform>()) return false;
  if (enabled_button(o)) return true;
  const auto* img = o.get<Image>();
  return img && img->is_active_and_enabled() && img->raycast_target;
}

void collect_targets(Object& o, std::vector<Object*>& out) {
  if (!o.active_self()) return;
  if (pointer_target(o)) out.push_back(&o);
  for (Object* child : o.transform().children()) collect_targets(*child, out);
}

void collect_buttons(Object& o, std::vector<Button*>& out) {
  if (!o.active_self()) return;
  if (auto* b = enabled_button(o); b && o.get<RectTransform>()) out.push_back(b);
  for (Object* child : o.transform().children()) collect_buttons(*child, out);
}

// Root canvases in draw order, the same list drawing walks.
std::vector<Canvas*> root_canvases(Scene& scene) { return scene.system<UiSystem>().root_canvases(); }

// Pointer hooks of every enabled component of o, stopping if a hook destroys the object.
template <class Hook>
void deliver(Object& o, Hook hook) {
  Ref<Object> alive(o);
  const auto& comps = o.components();
  for (std::size_t i = 0; i < comps.size() && alive; ++i)
    if (comps[i]->is_active_and_enabled()) hook(*comps[i]);
}

std::string point_text(Vec2 p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
  return buf;
}

}  // namespace

std::vector<Object*> UiInput::pointer_targets(Scene& scene) {
  std::vector<Object*> out;
  for (Canvas* c : root_canvases(scene)) collect_targets(c->object(), out);
  return out;
}

Object* UiInput::hit(Scene& scene, Vec2 ref) {
  const auto targets = pointer_targets(scene);
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    Object* o = *it;
    if (!o->get<RectTransform>()->canvas_rect().contains(ref)) continue;
    if (enabled_button(*o)) return o;
    // A picture inside a button is part of the button: its press is the button's.
    for (Object* p = o->transform().parent(); p; p = p->transform().parent())
      if (enabled_button(*p) && p->get<RectTransform>()) return p;
    return o;
  }
  return nullptr;
}

Vec2 UiInput::centre(const Button& button) {
  const auto r = button.object().get<RectTransform>()->canvas_rect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

std::vector<Button*> UiInput::reachable_buttons(Scene& scene) {
  std::vector<Button*> out;
  for (Canvas* c : root_canvases(scene)) collect_buttons(c->object(), out);
  std::erase_if(out, [&](Button* b) { return hit(scene, centre(*b)) != &b->object(); });
  return out;
}

bool UiInput::reachable(Scene& scene, const Button& button) {
  const Object& o = button.object();
  return enabled_button(o) == &button && o.get<RectTransform>() && hit(scene, centre(button)) == &o;
}

Vec2 UiInput::to_reference(Game& game, Vec2 screen) { return canvas_space(game).to_reference(screen); }

Vec2 UiInput::to_screen(Game& game, Vec2 ref) { return canvas_space(game).to_window(ref); }

bool UiInput::pointer_down(Game& game, Vec2 at) {
  show_focus_ = false;
  game.input().add_pointer({at, true});
  Object* target = game.has_scene() ? hit(game.scene(), to_reference(game, at)) : nullptr;
  pressed_object_.reset(target);
  pressed_.reset(target ? enabled_button(*target) : nullptr);
  // Held controls (pedals, the wheel's halves) act from the press, not the release.
  if (target) deliver(*target, [&](Component& c) { c.on_pointer_down(PointerEvent{at}); });
  return target != nullptr;
}

void UiInput::pointer_up(Game& game, Vec2 at) { release(game, at); }

bool UiInput::release(Game& game, Vec2 at) {
  game.input().add_pointer({at, false});
  Object* was = pressed_object_.get();
  Button* button = pressed_.get();
  pressed_object_.reset();
  pressed_.reset();
  if (!was) return false;
  Ref<Button> alive(button);
  deliver(*was, [&](Component& c) { c.on_pointer_up(PointerEvent{at}); });
  // A press counts when it is let go over the control it started on, as on a phone.
  if (!alive || !button->is_active_and_enabled() || !button->interactable || !game.has_scene() ||
      hit(game.scene(), to_reference(game, at)) != was)
    return false;
  button->on_click.raise();
  return true;
}

UiInput::Tap UiInput::tap(Game& game, Vec2 at) {
  Tap t;
  pointer_down(game, at);
  // Objects are destroyed at the end of the frame, so what took the press outlives its click.
  t.took = pressed_object_.get();
  t.clicked = release(game, at);
  return t;
}

UiInput::Tap UiInput::tap_button(Game& game, const Button& button) {
  return tap(game, to_screen(game, centre(button)));
}

bool UiInput::press(Game& game, std::string_view name, std::string* why) {
  auto say = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const std::string n(name);
  Object* o = game.has_scene() ? game.scene().find(name) : nullptr;
  if (!o) return say("no active button named '" + n + "'");
  Button* b = enabled_button(*o);
  if (!b || !o->get<RectTransform>()) return say("'" + n + "' has no button that can be pressed");
  const Vec2 ref = centre(*b);
  const Tap t = tap(game, to_screen(game, ref));
  if (t.took != o) {
    const std::string where = "the press at " + point_text(ref) + " on '" + n + "' ";
    return say(where +
               (t.took ? "was taken by '" + t.took->name() + "'" : "reached nothing (not on a canvas)"));
  }
  if (!t.clicked) return say("'" + n + "' is not interactable");
  return true;
}

bool UiInput::menu_navigation(Game& game) {
  if (!game.has_scene()) return false;
  if (game.clock().time_scale() < 0.5f) return true;  // paused or an ad break: menus are up
  // A car whose drive controls are hidden (the countdown, an outcome panel) ignores the
  // arrows: they are free for the panel.
  for (const ArrowKeySteering* s : game.scene().find_all<ArrowKeySteering>())
    if (s->steers_with_arrow_keys()) return false;
  return true;
}

std::vector<PointerAction> UiInput::read_pointer(Game& game) {
  std::vector<PointerAction> free;
  for (const PointerAction& a : game.input().take_pointer_actions()) {
    switch (a.kind) {
      case PointerAction::Kind::Down:
        if (!pointer_down(game, a.position)) free.push_back(a);
        break;
      case PointerAction::Kind::Move:
        free.push_back(a);
        break;
      case PointerAction::Kind::Up:
        pointer_up(game, a.position);
        free.push_back(a);
        break;
    }
  }
  return free;
}

void UiInput::read(Game& game) {
  read_pointer(game);
  // A command may load a scene or open a panel; the list is this frame's and stays put.
  const std::vector<UiCommandEvent> commands = game.input().commands();
  for (const UiCommandEvent& c : commands) command(game, c.command, c.from_arrow_keys);
}

void UiInput::move_focus(Game& game, UiCommand direction) {
  auto buttons = reachable_buttons(game.scene());
  std::erase_if(buttons, [](Button* b) { return !b->interactable; });
  if (buttons.empty()) {
    focus_.reset();
    return;
  }
  // Reading order: top to bottom, then left to right.
  std::stable_sort(buttons.begin(), buttons.end(), [](Button* a, Button* b) {
    const Vec2 ca = centre(*a), cb = centre(*b);
    if (std::abs(ca.y - cb.y) > 4) return ca.y > cb.y;
    return ca.x < cb.x;
  });
  Button* current = focus_.get();
  auto pos = std::find(buttons.begin(), buttons.end(), current);
  if (pos == buttons.end()) {
    // The first key press shows where the focus is: on the screen's first control if it
    // names one, else the first in reading order.
    auto first = std::find_if(buttons.begin(), buttons.end(), [](Button* b) { return b->first_focus; });
    focus_.reset(first != buttons.end() ? *first : buttons.front());
    return;
  }
  if (direction == UiCommand::Next || direction == UiCommand::Previous) {
    const auto n = static_cast<long>(buttons.size());
    long i = (pos - buttons.begin()) + (direction == UiCommand::Next ? 1 : -1);
    focus_.reset(buttons[static_cast<std::size_t>((i % n + n) % n)]);
    return;
  }
  Vec2 dir{0, 0};
  if (direction == UiCommand::Up) dir = {0, 1};
  if (direction == UiCommand::Down) dir = {0, -1};
  if (direction == UiCommand::Left) dir = {-1, 0};
  if (direction == UiCommand::Right) dir = {1, 0};
  const Vec2 from = centre(*current);
  Button* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (Button* b : buttons) {
    if (b == current) continue;
    const Vec2 d = centre(*b) - from;
    const float along = glm::dot(d, dir);
    if (along <= 1) continue;
    // Straight ahead beats a little closer but off to the side.
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    const float score = along + 2.5f * across;
    if (score < best_score) {
      best_score = score;
      best = b;
    }
  }
  if (best) focus_.reset(best);
}

void UiInput::command(Game& game, UiCommand command, bool from_arrow_keys) {
  if (!game.has_scene()) return;
  if (command == UiCommand::Pause || command == UiCommand::Back) {
    // The topmost one, as the eye finds it: a panel drawn over the pause button answers first.
    const auto buttons = reachable_buttons(game.scene());
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
      Button& b = **it;
      const bool wanted = command == UiCommand::Pause ? b.pause_control : b.back_control;
      if (wanted && b.interactable) {
        tap_button(game, b);
        return;
      }
    }
    return;
  }
  if (from_arrow_keys && !menu_navigation(game)) return;
  if (command == UiCommand::Activate) {
    const auto buttons = reachable_buttons(game.scene());
    Button* f = focus_.get();
    if (show_focus_ && f && std::find(buttons.begin(), buttons.end(), f) != buttons.end()) {
      tap_button(game, *f);
      show_focus_ = true;  // the tap was the keys', not the pointer's: the focus stays shown
      return;
    }
    show_focus_ = true;
    move_focus(game, command);
    return;
  }
  if ((command == UiCommand::Left || command == UiCommand::Right) && show_focus_)
    if (Button* f = focus_.get(); f && f->on_step && f->interactable && reachable(game.scene(), *f)) {
      Ref<Button> alive(f);
      f->on_step(command == UiCommand::Left ? -1 : 1);
      return;
    }
  const bool was_shown = show_focus_;
  show_focus_ = true;
  // The first move only reveals the focus where it is.
  if (!was_shown && focus_) {
    const auto buttons = reachable_buttons(game.scene());
    if (std::find(buttons.begin(), buttons.end(), focus_.get()) != buttons.end()) return;
  }
  move_focus(game, command);
}

const Button* UiInput::focused(Game& game) const {
  if (!show_focus_ || !focus_ || !game.has_scene()) return nullptr;
  const auto buttons = reachable_buttons(game.scene());
  return std::find(buttons.begin(), buttons.end(), focus_.get()) != buttons.end() ? focus_.get() : nullptr;
}

UiInput& ui_input(Game& game) {
  if (auto* u = game.find_service<UiInput>()) return *u;
  return game.set_service(std::make_unique<UiInput>());
}

}  // namespace eng
