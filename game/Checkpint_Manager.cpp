/*
 * Walks the player through a row of checkpoints, one due at a time. The first start collects the
 * child objects and remembers which were visible; a later enable rewinds the course to that
 * opening instead of collecting again. From then on checkpointNum is both the index of the due
 * checkpoint and the number already passed, so the same value drives visibility and the progress
 * label. Reaching the last one hands over to GameController, which ends the mission.
 */
#include "game/Checkpint_Manager.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "game/GameController.h"

namespace {

void setFirstMaterial(eng::Object& checkpoint, const eng::Material& material) {
  if (auto* renderer = checkpoint.get<eng::MeshRenderer>()) {
    // Calling front() on an empty vector is undefined, so an empty list gets its first entry here;
    // other material slots stay untouched.
    if (renderer->materials.empty())
      renderer->materials.push_back(material);
    else
      renderer->materials.front() = material;
  }
}

void setMarker(eng::Object& checkpoint, bool shown) {
  if (eng::Object* marker = checkpoint.transform().child(0)) marker->set_active(shown);
}

}  // namespace

void Checkpint_Manager::on_start() {
  if (courseBuilt) return;
  GC = scene().find_first<GameController>();
  for (eng::Object* child : transform().children()) Checkpoint.emplace_back(child);
  openingShown.clear();
  // Must run before UpdateCheckpointStatus changes visibility. A null entry is stored as false,
  // which keeps both lists aligned by index.
  for (auto& checkpoint : Checkpoint) openingShown.push_back(checkpoint && checkpoint->active_self());
  courseBuilt = true;
  reportTotal();
  // The progress label still shows the count of the mission played before (a free-roam
  // start writes no "00" the way the next-level button does): a new course starts at 00.
  if (GC) GC->UpdateCheckInfo(checkpointNum);
  UpdateCheckpointStatus();
}

void Checkpint_Manager::on_enable() {
  // An enable that comes before on_start has no list to rewind yet, so set-up is left to on_start.
  if (courseBuilt) rebuild();
}

void Checkpint_Manager::reportTotal() {
  if (GC) GC->StartTotalCheckInfo(static_cast<std::int32_t>(Checkpoint.size()));
}

void Checkpint_Manager::rebuild() {
  checkpointNum = 0;
  courseComplete = false;
  if (!isPowerBoxMode)
    for (std::size_t i = 0; i < Checkpoint.size() && i < openingShown.size(); ++i)
      if (Checkpoint[i]) Checkpoint[i]->set_active(openingShown[i]);
  UpdateCheckpointStatus();
  if (!GC) GC = scene().find_first<GameController>();
  reportTotal();
  if (GC) GC->UpdateCheckInfo(checkpointNum);
}

void Checkpint_Manager::UpdateCheckpointStatus() {
  if (!isPowerBoxMode) return;
  for (auto& ref : Checkpoint) {
    if (!ref) continue;
    eng::Object& checkpoint = *ref;
    setFirstMaterial(checkpoint, PreActiveMat);
    if (auto* animator = checkpoint.get<eng::Animator>()) {
      animator->play("Post Check color");
      animator->set_enabled(false);
    }
    checkpoint.set_active(false);
    setMarker(checkpoint, false);
  }
  if (!Checkpoint.empty() && Checkpoint[0]) {
    eng::Object& first = *Checkpoint[0];
    first.set_active(true);
    setMarker(first, true);
    setFirstMaterial(first, ActiveCheckMat);
    if (auto* animator = first.get<eng::Animator>()) {
      animator->set_enabled(true);
      animator->play("Enable Anim");
    }
  }
  // The preview of the next checkpoint keeps the pre-active look and a stopped animator.
  if (Checkpoint.size() > 1 && Checkpoint[1]) Checkpoint[1]->set_active(true);
}

// GetCheckpoint relies on the non-empty and GC tests here: it indexes the list and dereferences GC
// without checking again.
bool Checkpint_Manager::counting() const {
  return is_active_and_enabled() && courseBuilt && !courseComplete && !Checkpoint.empty() && GC &&
         GC->isRunning;
}

void Checkpint_Manager::GetCheckpoint() {
  if (!counting()) return;
  if (eng::Object* sound = scene().find("GetCheckpointSound"))
    if (auto* source = sound->get<eng::AudioSource>()) source->play();
  // With 4 checkpoints last is 3: three calls raise checkpointNum from 0 to 3, and the fourth
  // skips the branch and completes the course.
  const auto last = static_cast<std::int32_t>(Checkpoint.size()) - 1;
  if (auto& due = Checkpoint[static_cast<std::size_t>(checkpointNum)]) due->set_active(false);
  if (checkpointNum < last) {
    ++checkpointNum;
    GC->UpdateCheckInfo(checkpointNum);
    if (auto& next = Checkpoint[static_cast<std::size_t>(checkpointNum)]) next->set_active(true);
    return;
  }
  // checkpointNum stays at last, so this flag is what makes counting() refuse further calls until
  // a rebuild.
  courseComplete = true;
  // The counter ends at the full count (04/04), as the player has passed them all.
  GC->UpdateCheckInfo(last + 1);
  GC->CallMissionComplete();
}
