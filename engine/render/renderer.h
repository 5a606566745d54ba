#pragma once
// The renderer of a frame, on OpenGL 3.3 or OpenGL ES 3.0 (WebGL 2) alike: the scene's
// meshes under its light and fog through the following camera, the wheels of vehicles, the
// physics debug lines, then the 2D layer (UI, ads, focus, immediate labels). Needs a
// current GL context (a Window) for its whole life.
#include <memory>
#include <string>

#include "engine/fx/quality.h"
#include "engine/render/pixels.h"
#include "engine/render/ui_batch.h"

namespace eng {

class Game;
class Camera;
class Scene;

struct RenderStats {
  int mesh_draws = 0;
  int ui_draws = 0;
  int triangles = 0;
  int cached_meshes = 0;  // triangle meshes held on the GPU
  int culled = 0;         // mesh draws skipped as wholly outside the view
  int beyond_detail = 0;  // small decoration left out for its distance
  // Milliseconds of this frame: our own preparation (walking the scene and the canvases,
  // building the draw lists) and the whole draw call, which adds submitting to GL and
  // whatever work the driver does inside those calls.
  double prepare_ms = 0;
  double cpu_ms = 0;
  // The effects' share of prepare_ms (particle instances, skid-mark buffer).
  double fx_prepare_ms = 0;
  int shadow_casters = 0;
  int shadow_triangles = 0;  // drawn into the shadow map
  int particles = 0;
  // How the 3D picture came about: drawn whole, or the still layer copied and only the
  // rectangle around what moved drawn again (still_layer_built: the layer was drawn this
  // frame first). redrawn_share: that rectangle's share of the window, 1 when drawn whole.
  bool from_still_layer = false;
  bool still_layer_built = false;
  // The 3D picture was the world's held picture (see draw's hold_world), copied, not drawn.
  bool from_held_world = false;
  float redrawn_share = 1;
  // With RenderConfig::time_passes: milliseconds of the shadow map, of the 3D picture after
  // it (the still layer's copy, the world, the sky) and of the 2D layer, each ended by glFinish.
  double shadow_ms = 0;
  double world_ms = 0;
  double ui_ms = 0;
};

// How the renderer draws, fixed when it is made.
struct RenderConfig {
  Quality quality = Quality::Medium;
  // The renderer as it was before shadows, sky and effects: one Lambert light, a flat sky,
  // flat-shaded meshes. Kept for side-by-side benchmarks and as a fallback.
  bool legacy = false;
  // Keep the picture of what stood still in a layer of its own while the camera stands
  // still, and draw again only the rectangle around what moves (its shadow included): the
  // garage's turning car costs a third of the screen, not all of it. Off draws every frame
  // whole (benchmarks compare the two; the pictures are the same).
  bool still_layer = true;
  // Waits for the GPU after each pass to time it (stats' *_ms fields): for benchmarks only,
  // as it stalls the pipeline.
  bool time_passes = false;
};

// The camera the scene is seen through: the Camera on the first active FollowCamera's
// object, else the first active Camera; nullptr when the scene has neither.
const Camera* scene_camera(const Scene& scene);

class Renderer {
 public:
  // Compiles the shaders and makes the built-in textures. nullptr with error set when the
  // context cannot run them.
  static std::unique_ptr<Renderer> create(std::string& error, const RenderConfig& config = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the game's frame into the current framebuffer of width x height pixels.
  // hold_world: the game's time stands or crawls, so the world cannot move visibly: its
  // picture, once drawn, is kept and copied under the 2D layer while the window, the scene
  // and the camera's view stay (and no celebration, which plays in real time, is flying).
  void draw(Game& game, int width, int height, const UiState& ui = {}, bool hold_world = false);
  // The framebuffer's pixels as drawn so far (call before swapping), rows top first.
  Pixels read_pixels(int width, int height) const;
  const RenderStats& stats() const;

 private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
