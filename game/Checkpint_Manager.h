#pragma once
// One level's checkpoint course: the direct children of its object, passed in child order.
// Set up on the first frame its level is active; each checkpoint reached hides the one that
// was due and shows the next; the last one completes the mission.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/gfx/mesh_renderer.h"

class GameController;

class Checkpint_Manager : public eng::Component {
 public:
  // The checkpoints in course order, filled from the object's children at set-up. Each one
  // has a MeshRenderer, an Animator with "Post Check color" and "Enable Anim", a marker as
  // its first child and a trigger tagged "check".
  std::vector<eng::Ref<eng::Object>> Checkpoint;
  eng::Material ActiveCheckMat;  // the due checkpoint at the start of a power-box course
  eng::Material PreActiveMat;    // checkpoints that are not due

 private:
  std::int32_t checkpointNum = 0;  // index of the checkpoint that is due

 public:
  // True: the opening shows only the first checkpoint and the next one as a preview.
  // False: the opening is the visibility the scene gives the checkpoints.
  bool isPowerBoxMode = false;
  eng::Ref<GameController> GC;

  // The opening state of a power-box course; no effect otherwise.
  void UpdateCheckpointStatus();
  // The vehicle reached a checkpoint of this course. Whichever checkpoint was touched, the
  // due one counts as passed. Nothing happens unless the course is counting.
  void GetCheckpoint();
  // Whether a checkpoint reached now counts: the course is active, set up and not finished,
  // and its mission's timer runs (not while loading or counting down, not after the time
  // ran out).
  bool counting() const;

  std::int32_t due_checkpoint() const { return checkpointNum; }
  bool complete() const { return courseComplete; }

  void on_start() override;
  void on_enable() override;

 private:
  void reportTotal();
  // Back to the opening state: the level is being played again.
  void rebuild();

  bool courseBuilt = false;
  // Set by the last checkpoint: a finished course pays out once.
  bool courseComplete = false;
  // Which checkpoints the scene showed at set-up, restored by a rebuild.
  std::vector<bool> openingShown;
};
