/*
 * Fires particle bursts at mission events, and sets up the effects, sounds and camera shake of a
 * scene. The mission part polls: each late update compares the course, the completion panel and
 * the coin animation with what it remembered, and a burst marks a change. The free functions are
 * setup helpers that attach components and fill in their values.
 */
#include "content/features/scene_fx.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/core/presentation.h"
#include "engine/fx/quality.h"
#include "engine/physics/physics.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"

namespace content {

// Keeps the course found until it is no longer active. A search of the scene sets a wait of
// kLookupFrames calls, during which null is returned, so a scene without a course is not searched
// on every frame.
const Checkpint_Manager* MissionFxCues::running_course() {
  if (course_ && course_->is_active_and_enabled()) return course_.get();
  course_.reset();
  if (lookupWait_ > 0) {
    --lookupWait_;
    return nullptr;
  }
  lookupWait_ = kLookupFrames;
  course_ = scene().find_first<Checkpint_Manager>();
  return course_.get();
}

void MissionFxCues::late_update() {
  if (!field_) field_ = scene().find_first<eng::FxField>();
  eng::FxField* fx = field_.get();
  if (!fx || !controller || !eng::frames_shown(game())) return;
  ::GameController& gc = *controller;
  eng::Object* car = gc.PlayerVehicle();
  const eng::Vec3 at_car = car ? car->transform().position() + eng::Vec3(0, 1.2f, 0) : eng::Vec3(0);

  // The course under way is the active manager's; a new one starts counting afresh.
  const Checkpint_Manager* course = running_course();
  if (course != seen_.manager) {
    // Takes the new course's present state as the starting point, so checkpoints passed before it
    // was noticed bring no burst.
    seen_ = {course, course ? course->due_checkpoint() : 0, course && course->complete()};
  } else if (course) {
    // Completion is tested as well, so the finish gets its burst even if the due number does not
    // rise with it.
    const bool passed = course->due_checkpoint() > seen_.due || (course->complete() && !seen_.complete);
    if (passed) {
      // seen_.due still holds the old number, which is the checkpoint just passed: when due goes
      // from 2 to 3, the burst is at Checkpoint[2]. A missing entry or an index out of range falls
      // back to the car.
      const auto index = static_cast<std::size_t>(seen_.due);
      eng::Vec3 at = at_car;
      if (index < course->Checkpoint.size() && course->Checkpoint[index])
        at = course->Checkpoint[index]->transform().position() + eng::Vec3(0, 1.5f, 0);
      fx->burst(eng::ParticleKind::Sparkle, at, 60, 6);
    }
    seen_.due = course->due_checkpoint();
    seen_.complete = course->complete();
  }

  const bool complete = gc.CompletePanel && gc.CompletePanel->active_in_hierarchy();
  // True only on the update when the panel appears; complete_shown_ stops the showers from
  // repeating while it stays up.
  if (complete && !complete_shown_) {
    // Two showers either side of the view, raining down beside the completion panel, carried
    // along with a car still rolling.
    const eng::RigidBody* body = car ? car->get<eng::RigidBody>() : nullptr;
    const eng::Vec3 carried = body ? body->velocity() : eng::Vec3(0);
    if (const auto* cam = scene().find_first<eng::FollowCamera>()) {
      const eng::Transform& t = cam->transform();
      for (float side : {-1.f, 1.f})
        fx->burst(eng::ParticleKind::Confetti,
                  t.position() + t.forward() * 7.f + t.right() * (4.5f * side) - eng::Vec3(0, 0.8f, 0), 140,
                  4, carried);
    } else {
      // With no follow camera to place them by, one larger shower starts above the car, 4.2 over
      // its origin (1.2 from at_car plus 3).
      fx->burst(eng::ParticleKind::Confetti, at_car + eng::Vec3(0, 3, 0), 260, 6, carried);
    }
  }
  complete_shown_ = complete;
  const bool coins = gc.GetCoinsAnimObj && gc.GetCoinsAnimObj->active_in_hierarchy();
  if (coins && !coins_shown_ && car) fx->burst(eng::ParticleKind::Sparkle, at_car, 40, 3);
  // Updated even when there was no car, so a burst missed for that reason is not made up later.
  coins_shown_ = coins;
}

eng::FxField& add_scene_fx(eng::Scene& scene) { return scene.create("Effects").add<eng::FxField>(); }

// The thud and the scrape get a source each, so the looping scrape and a single impact can sound
// together with their own clip and pitch.
eng::VehicleFx& add_vehicle_fx(eng::Vehicle& vehicle) {
  eng::Object& car = vehicle.object();
  auto& thud = car.add<eng::AudioSource>();
  thud.clip = "impact";
  auto& scrape = car.add<eng::AudioSource>();
  scrape.clip = "skid";  // the tyres' squeal, low: metal dragged along a wall
  scrape.loop = true;
  scrape.pitch = 0.55f;
  auto& fx = car.add<eng::VehicleFx>();
  fx.impact = thud;
  fx.scrape = scrape;
  return fx;
}

void add_music(eng::Scene& scene, const char* clip) {
  auto& music = scene.create("Music").add<eng::AudioSource>();
  music.clip = clip;
  music.loop = true;
  music.play_on_enable = true;
  music.bus = eng::AudioBus::Music;
}

void apply_camera_settings(eng::FollowCamera& camera) {
  // Without the service the shake is full. A setting of 0.5 gives half of kFullShakeMetres, and 0
  // turns shaking off altogether.
  const auto* s = camera.game().find_service<eng::PresentationSettings>();
  const float shake = s ? std::clamp(s->camera_shake, 0.f, 1.f) : 1.f;
  camera.shake_enabled = shake > 0;
  camera.shake_metres = eng::FollowCamera::kFullShakeMetres * shake;
}

}  // namespace content
