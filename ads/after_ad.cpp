/*
 * Works out the time scale for the end of an ad from a pause panel reference kept as a service of
 * the game.
 */
#include "ads/after_ad.h"

#include <memory>

#include "engine/core/object.h"

namespace ads {
namespace {

struct PausePanel : eng::Service {
  eng::Ref<eng::Object> panel;
};

}  // namespace

void set_pause_panel(eng::Game& game, const eng::Ref<eng::Object>& panel) {
  PausePanel* published = game.find_service<PausePanel>();
  // The service is created once; later calls only replace its panel.
  if (!published) published = &game.set_service(std::make_unique<PausePanel>());
  published->panel = panel;
}

float time_scale_after_ad(const eng::Game& game) {
  const PausePanel* published = game.find_service<PausePanel>();
  // No service, an empty reference or a hidden panel all mean play.
  const bool paused = published && published->panel && published->panel->active_in_hierarchy();
  return paused ? kPausedTimeScale : 1.0f;
}

void resume_after_ad(eng::Game& game) { game.clock().set_time_scale(time_scale_after_ad(game)); }

}  // namespace ads
