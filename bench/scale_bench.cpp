// How the frame's cost grows with the content: the gameplay scene as shipped, then with every
// static prop (a drawn object without a body: buildings, barriers, ramps, markers) copied
// once and three times, stacked above the original (in view as much as it is, out of the
// car's way), so the scene holds 2x and 4x today's props. For each size: the median game frame headless (no
// drawing) and the median whole frame drawn at 1280x720 (Mesa's software renderer here; off-screen through
// EGL unless DISPLAY is set), the draws made and those culled. The goal: 4x the props costs at most 4x the
// frame (growth no worse than linear), both headless and drawn.
//   scale_bench [--frames=N]   (Google Benchmark's flags, as scripts/bench passes them, are ignored)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/game_models.h"
#include "engine/render/renderer.h"
#include "engine/sdl/window.h"
#include "engine/store/store.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Adds copies of every static prop, each stacked above the last, with its look and (for
// solid props) its collider.
int add_copies(eng::Scene& scene, int copies) {
  // A prop rides no body: none on it, above it or below it.
  const auto rides_a_body = [](const eng::Object& o) {
    if (o.get_in_children<eng::RigidBody>(true)) return true;
    for (const eng::Object* p = o.transform().parent(); p; p = p->transform().parent())
      if (p->get<eng::RigidBody>()) return true;
    return false;
  };
  std::vector<const eng::MeshRenderer*> props;
  for (const eng::MeshRenderer* r : scene.find_all<eng::MeshRenderer>())
    if (!rides_a_body(r->object())) {
      // The ground and the roads are terrain, not props: a copy above them would be a roof.
      const eng::Vec3 extent = r->object().transform().lossy_scale() * r->size;
      if (r->shape != eng::MeshShape::Triangles && std::max(std::abs(extent.x), std::abs(extent.z)) <= 40)
        props.push_back(r);
    }
  int added = 0;
  for (int k = 1; k <= copies; ++k) {
    for (const eng::MeshRenderer* r : props) {
      const eng::Transform& t = r->object().transform();
      const eng::Vec3 scale = t.lossy_scale() * r->size;
      const float step = std::max(std::abs(scale.y), 1.f) * 1.25f;
      eng::Object& o = scene.create(r->object().name() + " copy");
      o.transform().set_position(t.position() + eng::Vec3(0, step * static_cast<float>(k), 0));
      o.transform().set_rotation(t.rotation());
      o.transform().set_local_scale(t.lossy_scale());
      auto& copy = o.add<eng::MeshRenderer>();
      copy.shape = r->shape;
      copy.size = r->size;
      copy.mesh = r->mesh;
      copy.materials = r->materials;
      if (const auto* c = r->object().get<eng::Collider>(); c && !c->is_trigger) {
        o.add_with<eng::Collider>([&](eng::Collider& cc) {
          cc.shape = c->shape;
          cc.center = c->center;
          cc.size = c->size;
          cc.radius = c->radius;
          cc.height = c->height;
          cc.mesh = c->mesh;
        });
      }
      ++added;
    }
  }
  return added;
}

struct Figures {
  std::size_t objects = 0;
  int props = 0;
  double headless_ms = 0;
  double drawn_ms = 0;
  int draws = 0;
  int culled = 0;
};

Figures measure(int copies, int frames, eng::Window& window, eng::Renderer& renderer) {
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  content::add_scenes(game);
  game.load_scene_now(game.scene_index(content::kGameplayScene));
  Figures f;
  f.props = add_copies(game.scene(), copies);
  f.objects = game.scene().object_count();
  // A gentle curve: the car, the camera and the labels change every frame.
  game.input().set_drive(1, 0.25f);
  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  for (int i = 0; i < 60; ++i) game.frame(step);
  std::vector<double> headless, drawn;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    headless.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  game.render = [&](eng::Game& g) { renderer.draw(g, window.width(), window.height()); };
  for (int i = 0; i < 30; ++i) {  // meshes and textures made once
    game.frame(step);
    window.swap();
  }
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    window.swap();
    drawn.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  game.render = nullptr;
  f.headless_ms = median(headless);
  f.drawn_ms = median(drawn);
  f.draws = renderer.stats().mesh_draws;
  f.culled = renderer.stats().culled;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(10, std::atoi(argv[i] + 9));
  bench::Gl gl = bench::open_gl("scale_bench");
  if (!gl) return 1;
  auto& window = gl.window;
  auto& renderer = gl.renderer;
  std::printf("scale_bench: gameplay scene, %d frames a size, GL %s\n", frames,
              window->renderer_name().c_str());
  std::vector<Figures> all;
  for (int copies : {0, 1, 3}) {
    const Figures f = measure(copies, frames, *window, *renderer);
    all.push_back(f);
    std::printf(
        "  %dx props: %zu objects (%d props added), headless frame median %.3f ms, drawn frame median %.2f "
        "ms, "
        "%d draws, %d culled\n",
        copies + 1, f.objects, f.props, f.headless_ms, f.drawn_ms, f.draws, f.culled);
  }
  const double headless_growth = all[2].headless_ms / all[0].headless_ms;
  const double drawn_growth = all[2].drawn_ms / all[0].drawn_ms;
  const double objects_growth = static_cast<double>(all[2].objects) / static_cast<double>(all[0].objects);
  std::printf("  4x props: objects x%.2f, headless frame x%.2f, drawn frame x%.2f\n", objects_growth,
              headless_growth, drawn_growth);
  const bool ok = headless_growth <= 4 && drawn_growth <= 4;
  std::printf("  goal (4x the props, at most 4x the frame): %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 3;
}
