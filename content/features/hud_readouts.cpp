/*
 * Keeps the mission timer's warning, the drift cue and the speedometer in step with the game, in
 * that order on each update. Nothing announces a banked or wiped drift: the cue pass finds both by
 * comparing the score and wipe counts with those it stored on the previous update. The builder
 * makes the widgets and hands the component its references, which are tested before use.
 */
#include "content/features/hud_readouts.h"

#include <cmath>
#include <cstdio>

#include "content/ui_kit/ui_kit.h"
#include "drift/DriftCollision.h"
#include "drift/DriftManager.h"
#include "engine/core/game.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"

namespace content {
namespace {

const eng::Color kBanked{0.45f, 1, 0.5f, 1};
const eng::Color kWiped{1, 0.35f, 0.3f, 1};
const eng::Color kWarn{1, 0.25f, 0.2f, 1};

}  // namespace

// A new cue replaces the one showing and restarts its time. The text is kept in cue_ even without
// a widget, so cue() still answers.
void HudReadouts::showCue(std::string text, eng::Color color) {
  cue_ = std::move(text);
  cueUntil_ = game().clock().real_time() + kDriftCueSeconds;
  if (cueText) {
    cueText->set_text(cue_);
    cueText->set_color(color);
    cueText->object().set_active(true);
  }
}

void HudReadouts::updateTimer() {
  if (!controller || !controller->TimerText) return;
  eng::Text& t = *controller->TimerText;
  const bool warn = controller->isRunning && controller->timerTime <= kTimerWarnSeconds;
  const eng::Color want = warn ? kWarn : timerColor;
  const eng::Color now = t.color();
  if (now.r != want.r || now.g != want.g || now.b != want.b) t.set_color(want);
  // A beat a second as well as the colour: the warning must not rest on colour alone.
  const double beat = warn ? std::fmod(static_cast<double>(controller->timerTime), 1.0) : 0;
  // At 4.5 seconds left the scale is 1.09; just under 4 it leaps to nearly 1.18, then shrinks back
  // to 1 by 3.
  const float s = warn ? 1.f + 0.18f * static_cast<float>(beat) : 1.f;
  t.transform().set_local_scale({s, s, 1});
}

void HudReadouts::updateDriftCue() {
  if (!drift || !controller) return;
  const eng::Object* car = controller->PlayerVehicle();
  const auto* collision = car ? car->get<DriftCollision>() : nullptr;
  const int wipes = collision ? collision->wipes() : 0;
  if (car != lastCar_) {
    // Another car: its count starts from what it has, not from the last car's.
    lastCar_ = car;
    lastWipes_ = wipes;
  }
  // The -1 means no total has been seen yet. Taking the present one keeps points already banked
  // from being announced as new.
  if (lastTotal_ < 0) lastTotal_ = drift->totalDriftScore;
  // A wipe wins over a bank seen in the same update. A bank also needs a drift score on the
  // previous update and a rise above half a point, so the rounded number is at least 1: a rise of
  // 0.6 shows +1, one of 0.4 nothing.
  if (wipes > lastWipes_) {
    showCue("DRIFT LOST - WALL", kWiped);
  } else if (drift->totalDriftScore > lastTotal_ + 0.5f && lastScore_ > 0) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "+%d DRIFT BANKED",
                  static_cast<int>(std::lround(drift->totalDriftScore - lastTotal_)));
    showCue(buf, kBanked);
  }
  // Stored only after the comparisons above, which need the previous update's values.
  lastWipes_ = wipes;
  lastTotal_ = drift->totalDriftScore;
  lastScore_ = drift->driftScore;
  if (!cue_.empty() && game().clock().real_time() >= cueUntil_) {
    cue_.clear();
    if (cueText) cueText->object().set_active(false);
  }
}

void HudReadouts::update() {
  updateTimer();
  updateDriftCue();
  const eng::Object* car = controller ? controller->PlayerVehicle() : nullptr;
  const auto* v = car ? car->get<eng::Vehicle>() : nullptr;
  // v is set only when controller is, so testing it first guards the controller reads that follow.
  const bool driving = v && car->active_in_hierarchy() && controller->AllControls &&
                       controller->AllControls->active_in_hierarchy();
  if (speedo && speedo->active_self() != driving) speedo->set_active(driving);
  if (driving && speedText) {
    const std::string s = std::to_string(static_cast<int>(std::lround(v->speed_kmh())));
    if (speedText->text() != s) speedText->set_text(s);
  }
}

void build_hud_readouts(eng::Scene& scene, GameController& gc, DriftManager& drift) {
  auto& canvas = ui::canvas(scene, "ReadoutsHUD", -1);
  auto& r = canvas.add<HudReadouts>();
  r.controller = gc;
  r.drift = drift;
  // Bottom middle, between the steering and the pedals.
  auto& speedo = ui::image(canvas, "Speedometer", {640, 56, 190, 84}, ui::kPanel);
  speedo.raycast_target = false;
  r.speedText = ui::label(speedo.object(), "SpeedText", {70, 44, 120, 70}, "0", 54, eng::kWhite,
                          eng::TextAlign::MiddleRight);
  ui::label(speedo.object(), "SpeedUnit", {165, 32, 60, 30}, "km/h", 22, {0.75f, 0.78f, 0.85f, 1},
            eng::TextAlign::MiddleLeft);
  r.speedo = speedo.object();
  auto& cue = ui::label(canvas, "DriftCue", {640, 400, 700, 56}, "", 40, kBanked);
  cue.object().set_active(false);
  r.cueText = cue;
  // Read before any update can turn the timer red, so this is the colour it returns to after a
  // warning.
  if (gc.TimerText) r.timerColor = gc.TimerText->color();
}

}  // namespace content
