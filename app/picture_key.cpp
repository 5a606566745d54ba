/*
 * Folds the window, the labels and then the active components into one running hash, in a fixed
 * order, and returns no key as soon as one part reports that it moves by itself.
 */
#include "app/picture_key.h"

#include "engine/anim/animator.h"
#include "engine/core/hash.h"
#include "engine/core/scene.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/ui/gui.h"

namespace app {

std::optional<std::uint64_t> picture_key(eng::Game& game, const eng::UiState& ui, int width, int height,
                                         bool show_fps, bool world_still) {
  if (show_fps) return std::nullopt;
  if (const auto* overlay = game.find_service<eng::AdOverlay>(); overlay && overlay->showing())
    return std::nullopt;
  eng::Hash64 k;
  k.add(width), k.add(height), k.add(ui.pressed), k.add(ui.focused);
  for (const eng::GuiLabel& l : game.gui().labels()) {
    k.add(l.text);
    k.add(l.x), k.add(l.y), k.add(l.w), k.add(l.h), k.add(l.font_size), k.add(l.color), k.add(l.align);
  }
  if (!game.has_scene()) return k.value();
  const eng::Object* last = nullptr;
  for (const eng::Component* c : game.scene().components()) {
    if (!c->is_active_and_enabled()) continue;
    k.add(c);  // which components are shown, in their order
    // Neighbouring components of one object share its matrix, so it is hashed once for the run of
    // them; an object met again later is simply hashed again.
    if (const eng::Object* o = &c->object(); !world_still && o != last) {
      last = o;
      k.add(o->transform().world_matrix());
    }
    // An animation plays in game time: in a still world it holds its pose.
    if (const auto* a = world_still ? dynamic_cast<const eng::Animator*>(c) : nullptr) {
      // The state stands in for add_look, whose refusal would leave the held pose without a key.
      k.add(a->shown_state());
      continue;
    }
    if (!c->add_look(k)) return std::nullopt;
  }
  return k.value();
}

}  // namespace app
