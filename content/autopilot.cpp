#include "content/autopilot.h"

#include <algorithm>

#include "content/course_driver.h"
#include "content/map_data.h"
#include "content/road_graph.h"
#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/ui_input.h"
#include "engine/platform/ad_overlay.h"
#include "engine/platform/review.h"
#include "engine/platform/services.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"

namespace content {

Autopilot::Autopilot() = default;
Autopilot::~Autopilot() = default;

void Autopilot::on_create() {
  map_ = std::make_unique<MapData>(load_map_data());
  graph_ = std::make_unique<RoadGraph>(map_->roads);
}

// Like a player, it presses only what it can see: a button that is shown and not covered,
// pressed at its centre through the same hit test as the mouse.
bool Autopilot::press(const std::string& name) {
  eng::Object* o = scene().find(name);
  auto* b = o ? o->get<eng::Button>() : nullptr;
  if (!b || !b->interactable || !eng::UiInput::reachable(scene(), *b)) return false;
  return eng::ui_input(game()).press(game(), name);
}

void Autopilot::set_phase(Phase p) {
  phase_ = p;
  phase_time_ = 0;
}

void Autopilot::update() {
  const float dt = game().clock().unscaled_delta();
  // A full-screen ad covers everything: watch it as long as a headless one stays up, then
  // close it with its close control.
  if (scene().find(eng::kCloseAdObject)) {
    ad_time_ += dt;
    if (ad_time_ > eng::kHeadlessAdSeconds + 0.5f) press(eng::kCloseAdObject);
    return;
  }
  ad_time_ = 0;
  if (scene().name() != scene_) {
    scene_ = scene().name();
    scene_time_ = 0;
    set_phase(Phase::ToZone);
    garage_presses_ = 0;
  }
  scene_time_ += dt;
  phase_time_ += dt;
  if (scene_ == kMenuScene) menu();
  if (scene_ == kGameplayScene) gameplay();
}

void Autopilot::menu() {
  // A press every half second, like a player reading the screen.
  if (scene_time_ < 1.5f || phase_time_ < 0.5f) return;
  phase_time_ = 0;
  if (press("PlayBtn")) return;
  if (press("SelectCar")) return;
  // The vehicle on show is not owned: browse to one that is.
  if (garage_presses_ < 15 && press("NextTruckSkin")) ++garage_presses_;
}

void Autopilot::gameplay() {
  if (!controller_) controller_ = scene().find_first<GameController>();
  GameController* gc = controller_.get();
  if (!gc) return;
  eng::Object* car = gc->PlayerVehicle();
  if (!car || !car->active_in_hierarchy()) return;
  if (car_.get() != car || !driver_) {
    car_ = *car;
    driver_ = car->get<CourseDriver>();
    if (!driver_) driver_ = car->add<CourseDriver>();
    vehicle_ = car->get<eng::Vehicle>();
  }
  CourseDriver* driver = driver_.get();
  eng::Vehicle* vehicle = vehicle_.get();
  const eng::Vec3 p = car->transform().position();

  // Panels that need an answer, whatever we were doing, each read for two seconds: the
  // review panel (which asks the store after one) and the store's rating card over it.
  eng::Object* review = gc->UiAppReviewObject.get();
  if (scene().find(eng::kReviewPromptLayer)) {
    card_time_ += game().clock().unscaled_delta();
    if (card_time_ > 2) press(eng::kReviewNotNow);
  } else if (review && review->active_in_hierarchy()) {
    card_time_ = 0;
    review_time_ += game().clock().unscaled_delta();
    if (review_time_ > 2) press("AppReviewPanelClose");
  } else {
    review_time_ = card_time_ = 0;
  }
  if (eng::Object* failedPanel = gc->FailedPanel.get(); failedPanel && failedPanel->active_in_hierarchy()) {
    ++failed_;
    press("LeaveLevelBtn");
    set_phase(Phase::ToZone);
    driver->set_path({});
    return;
  }

  switch (phase_) {
    case Phase::ToZone: {
      if (driver->path.empty() || driver->finished() || phase_time_ > 90) {
        const Placement& zone = map_->zones[static_cast<std::size_t>(next_zone_ % 3)];
        driver->set_path(graph_->path({p.x, p.z}, {zone.position.x, zone.position.z}));
        driver->driving = true;
        // On the way, the corners are for drift points; a mission's clock is not.
        driver->drift_corners = true;
        phase_time_ = 0;
      }
      // The panel of the zone we are heading for: stop and press start. Another zone's
      // panel (the road passed through it) is declined.
      eng::Ref<eng::Object>* panels[3] = {&gc->LevelInfoFire, &gc->LevelInfoPower, &gc->LevelInfoSphere};
      for (int i = 0; i < 3; ++i) {
        eng::Object* panel = panels[i]->get();
        if (!panel || !panel->active_self()) continue;
        if (i == next_zone_ % 3) {
          driver->driving = false;
          set_phase(Phase::Stopping);
        } else {
          press("LeaveMissionClick");
        }
      }
      break;
    }
    case Phase::Stopping:
      // Read the briefing for a moment, like a player, once the car has stopped.
      if ((vehicle && vehicle->speed_kmh() < 5 && phase_time_ > 1.5f) || phase_time_ > 4) {
        if (press("StartMissionClick")) set_phase(Phase::WaitingStart);
      }
      break;
    case Phase::WaitingStart:
      if (gc->isRunning) {
        const int type = gc->MissionType;
        if (type >= 1 && type <= 3) {
          const auto& levels = map_->levels[static_cast<std::size_t>(type - 1)];
          const auto level = static_cast<std::size_t>(std::clamp<std::int32_t>(gc->LevelNo, 0, 8));
          driver->set_path(course_path(*map_, levels[level]));
          driver->driving = true;
          driver->drift_corners = false;
        }
        set_phase(Phase::Course);
      } else if (phase_time_ > 20) {
        set_phase(Phase::ToZone);
      }
      break;
    case Phase::Course:
      if (gc->CompletePanel && gc->CompletePanel->active_in_hierarchy()) {
        ++completed_;
        driver->driving = false;
        set_phase(Phase::Outcome);
      }
      break;
    case Phase::Outcome:
      // Read the rewards for a moment; then every other time play the type's next level,
      // else go back to free roam and on to the next zone.
      if (phase_time_ < 2) break;
      if (completed_ % 2 == 1 && press("NextLevelClick")) {
        driver->driving = false;
        set_phase(Phase::WaitingStart);
      } else if (press("LeaveLevelBtn")) {
        ++next_zone_;
        driver->set_path({});
        set_phase(Phase::ToZone);
      }
      break;
  }
}

}  // namespace content
