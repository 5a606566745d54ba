/*
 * Turns the player's settings into presentation values and sends them to the mixer and the
 * cameras. Values are first copied into the game's PresentationSettings, which apply_presentation
 * then reads, so the copy must come before the send. The drift assist takes another path and is
 * written straight to the vehicles.
 */
#include "content/player_settings.h"

#include <algorithm>
#include <cmath>

#include "content/scene_fx.h"
#include "engine/vehicle/vehicle.h"

namespace content {
namespace {

// A NaN or infinite setting becomes full level, as clamp would let NaN through; 1.4 becomes 1 and
// -0.2 becomes 0.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f; }

}  // namespace

eng::VolumeMix volume_mix(const eng::UserSettings& s) {
  // Each call starts from the defaults, not from the current mix, so repeated changes do not
  // compound.
  const eng::VolumeMix designed;
  return {.effects = designed.effects * unit(s.effects_volume),
          .engine = designed.engine * unit(s.engine_volume),
          .music = designed.music * unit(s.music_volume),
          .ui = designed.ui * unit(s.effects_volume)};
}

void fill_presentation(eng::PresentationSettings& p, const eng::UserSettings& s,
                       PresentationOverrides fixed) {
  if (!fixed.quality) p.quality = eng::quality_from_name(s.quality).value_or(p.quality);
  if (!fixed.camera_shake) p.camera_shake = unit(s.camera_shake);
  p.volumes = volume_mix(s);
}

eng::DriftAssist drift_assist(const eng::UserSettings& s) {
  if (s.drift_assist == "off") return eng::DriftAssist::Off;
  if (s.drift_assist == "strong") return eng::DriftAssist::Strong;
  return eng::DriftAssist::Light;
}

void apply_setting(eng::Game& game, const eng::UserSettings& s, std::string_view key) {
  // Comes first because the key "drift_assist" matches no branch below and leaves through the
  // final return.
  if ((key.empty() || key == "drift_assist") && game.has_scene())
    for (eng::Vehicle* v : game.scene().find_all<eng::Vehicle>(true))
      if (v->player_controlled) v->assist = drift_assist(s);
  auto* p = game.find_service<eng::PresentationSettings>();
  if (!p) p = &game.set_service(std::make_unique<eng::PresentationSettings>());
  if (key.empty()) {
    fill_presentation(*p, s);
  } else if (key == "quality") {
    p->quality = eng::quality_from_name(s.quality).value_or(p->quality);
  } else if (key == "camera_shake") {
    p->camera_shake = unit(s.camera_shake);
  } else if (key.ends_with("_volume") && key != "master_volume") {
    // One volume row can feed two buses, so the whole mix is worked out again. The master volume
    // has no part in it.
    p->volumes = volume_mix(s);
  } else {
    return;
  }
  apply_presentation(game);
}

void apply_presentation(eng::Game& game) {
  const auto* p = game.find_service<eng::PresentationSettings>();
  if (!p) return;
  game.audio().set_mix(p->volumes);
  // The mix is set even with no scene; the cameras need one.
  if (!game.has_scene()) return;
  for (eng::FollowCamera* camera : game.scene().find_all<eng::FollowCamera>(true))
    apply_camera_settings(*camera);
}

}  // namespace content
