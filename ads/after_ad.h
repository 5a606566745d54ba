#pragma once
// What time runs at once a full-screen ad is over, or an ad break around one: the game goes
// back to what it was in. The one rule for every ad path: the gameplay's ad breaks, the
// coin offer's close and its break, and the end of a secondary-network show in any scene,
// which may come long after the break that asked for it.
#include "engine/core/game.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace ads {

// The pause's crawl: game-time waits and the mission timer creep on under the pause panel.
inline constexpr float kPausedTimeScale = 0.0001f;

// The pause panel of the loaded scene, published by the scene that can pause (the gameplay
// controller, when it is created). It reads empty once that scene is gone.
void set_pause_panel(eng::Game& game, const eng::Ref<eng::Object>& panel);
// The pause's crawl while that panel is shown, else play (1).
float time_scale_after_ad(const eng::Game& game);
// Sets the time scale to time_scale_after_ad.
void resume_after_ad(eng::Game& game);

}  // namespace ads
