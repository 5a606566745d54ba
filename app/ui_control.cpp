#include "app/ui_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/platform/ad_overlay.h"
#include "engine/vehicle/vehicle.h"

namespace app {
namespace {

void collect(eng::Object& o, std::vector<eng::Button*>& out) {
  if (!o.active_self()) return;
  if (auto* b = o.get<eng::Button>(); b && b->is_active_and_enabled() && o.get<eng::RectTransform>()) out.push_back(b);
  for (eng::Object* child : o.transform().children()) collect(*child, out);
}

bool nested_canvas(const eng::Object& o) {
  for (const eng::Object* p = o.transform().parent(); p; p = p->transform().parent())
    if (p->get<eng::Canvas>()) return true;
  return false;
}

eng::Vec2 centre(const eng::Button& b) {
  const auto r = b.object().get<eng::RectTransform>()->canvas_rect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

eng::AdOverlay* showing_ad(eng::Game& game) {
  auto* overlay = game.find_service<eng::AdOverlay>();
  return overlay && overlay->showing() ? overlay : nullptr;
}

}  // namespace

std::vector<eng::Button*> UiControl::reachable_buttons(eng::Scene& scene) {
  std::vector<eng::Canvas*> canvases = scene.find_all<eng::Canvas>();
  std::erase_if(canvases, [](eng::Canvas* c) { return nested_canvas(c->object()); });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const eng::Canvas* a, const eng::Canvas* b) { return a->sort_order < b->sort_order; });
  std::vector<eng::Button*> out;
  for (eng::Canvas* c : canvases) collect(c->object(), out);
  return out;
}

eng::Button* UiControl::hit(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) const {
  if (!game.has_scene()) return nullptr;
  const eng::Vec2 ref = view.to_reference(at);
  auto buttons = reachable_buttons(game.scene());
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    if ((*it)->object().get<eng::RectTransform>()->canvas_rect().contains(ref)) return *it;
  return nullptr;
}

bool UiControl::pointer_down(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) {
  show_focus_ = false;
  if (eng::AdOverlay* ad = showing_ad(game)) {
    if (eng::full_screen_ad_close_rect(view.width, view.height).contains(at)) ad->close();
    return true;  // the ad covers the game: nothing under it is pressed
  }
  game.input().add_pointer({at, true});
  eng::Button* b = hit(game, at, view);
  pressed_.reset(b);
  return b != nullptr;
}

void UiControl::pointer_up(eng::Game& game, eng::Vec2 at, const eng::UiViewport& view) {
  if (showing_ad(game)) {
    pressed_.reset();
    return;
  }
  game.input().add_pointer({at, false});
  eng::Button* was = pressed_.get();
  pressed_.reset();
  // A press counts when it is let go over the control it started on, as on a phone.
  if (was && hit(game, at, view) == was) was->click();
}

bool UiControl::menu_navigation(eng::Game& game) {
  if (!game.has_scene()) return false;
  if (game.clock().time_scale() < 0.5f) return true;  // paused or an ad break: menus are up
  for (const eng::Vehicle* v : game.scene().find_all<eng::Vehicle>())
    if (v->player_controlled) return false;
  return true;
}

void UiControl::move_focus(eng::Game& game, eng::UiCommand direction) {
  auto buttons = reachable_buttons(game.scene());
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
  if (pos == buttons.end()) {
    focus_.reset(buttons.front());  // the first key press shows where the focus is
    return;
  }
  if (direction == eng::UiCommand::Next || direction == eng::UiCommand::Previous) {
    const auto n = static_cast<long>(buttons.size());
    long i = (pos - buttons.begin()) + (direction == eng::UiCommand::Next ? 1 : -1);
    focus_.reset(buttons[static_cast<std::size_t>((i % n + n) % n)]);
    return;
  }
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
    const float score = along + 2.5f * across;
    if (score < best_score) {
      best_score = score;
      best = b;
    }
  }
  if (best) focus_.reset(best);
}

void UiControl::command(eng::Game& game, eng::UiCommand command) {
  if (!game.has_scene()) return;
  if (eng::AdOverlay* ad = showing_ad(game)) {
    // A gamepad or keyboard player closes the ad with the button that would press.
    if (command == eng::UiCommand::Activate || command == eng::UiCommand::Back) ad->close();
    return;
  }
  if (command == eng::UiCommand::Pause) {
    eng::click(game.scene(), "PGame");
    return;
  }
  const bool tab = command == eng::UiCommand::Next || command == eng::UiCommand::Previous;
  if (!tab && !menu_navigation(game)) return;
  if (command == eng::UiCommand::Back) return;
  if (command == eng::UiCommand::Activate) {
    auto buttons = reachable_buttons(game.scene());
    eng::Button* f = focus_.get();
    if (show_focus_ && f && std::find(buttons.begin(), buttons.end(), f) != buttons.end()) {
      f->click();
      return;
    }
    show_focus_ = true;
    move_focus(game, command);
    return;
  }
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
    auto buttons = reachable_buttons(game.scene());
    if (std::find(buttons.begin(), buttons.end(), focus_.get()) != buttons.end()) s.focused = focus_.get();
  }
  return s;
}

}  // namespace app
