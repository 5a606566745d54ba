#pragma once
// The scene's UI mesh builder. Every text label of the scene joins it when it becomes
// active; in frame step 9 (pre_render, headless too) it rebuilds the mesh of each active
// label that changed and hands the vertices to the label object's enabled components
// (Component::on_mesh_rebuild), in component order, before anything draws them.
#include <memory>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace eng {

// Whether labels build their meshes in the frame's UI step, as a game service the run sets
// (absent: they do). A headless run that draws nothing turns it off: labels keep their
// texts and stay marked dirty, so the first frame that draws (a screenshot) builds them all.
struct UiMeshes : Service {
  bool build = true;
};

class UiSystem : public SceneSystem {
 public:
  explicit UiSystem(Scene& scene);

  // Takes text into the per-frame check; adding it twice is harmless.
  void add(Text& text);
  // Takes a canvas into the scene's list of canvases; adding it twice is harmless.
  void add(Canvas& canvas);
  // The active, enabled canvases that are no part of another canvas, in draw order: by
  // sort order, then in the order they were made.
  std::vector<Canvas*> root_canvases();
  // Builds the label's mesh now and runs its object's effects, as the frame step does for
  // a changed label. A font that cannot be read leaves the mesh empty and is logged once.
  void rebuild(Text& text);

  void pre_render() override;

 private:
  bool needs_rebuild(Text& text) const;
  static std::uint64_t effects_key(const Text& text);

  Scene& scene_;
  std::vector<Ref<Text>> texts_;
  std::vector<Ref<Canvas>> canvases_;
  // Labels hold a weak copy of this: it expires with the system (and so with its scene).
  std::shared_ptr<char> token_;
  bool font_error_logged_ = false;
};

}  // namespace eng
