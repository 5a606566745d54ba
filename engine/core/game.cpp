#include "engine/core/game.h"

#include <algorithm>
#include <mutex>

namespace eng {

struct Game::Posted {
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
};

Game::Game(GameModels models, GameDef def)
    : models_(models),
      def_(def),
      random_(def.seed),
      scheduler_(clock_, log_),
      posted_(std::make_unique<Posted>()) {}

Game::~Game() {
  // Components' teardown may still call into the scheduler and the services.
  scene_.reset();
  scheduler_.clear();
  services_.clear();
}

void Game::add_scene(std::string name, std::function<void(Scene&)> build) {
  build_list_.push_back({std::move(name), std::move(build)});
}

int Game::scene_index(std::string_view name) const {
  for (std::size_t i = 0; i < build_list_.size(); ++i)
    if (build_list_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Game::load_scene(std::string_view name) {
  const int index = scene_index(name);
  if (index < 0) {
    log_.line("Scene '" + std::string(name) + "' is not in the build list");
    return false;
  }
  pending_load_ = index;
  return true;
}

bool Game::load_scene(int index) {
  if (index < 0 || index >= static_cast<int>(build_list_.size())) {
    log_.line("Scene index " + std::to_string(index) + " is not in the build list");
    return false;
  }
  pending_load_ = index;
  return true;
}

void Game::load_scene_now(int index) {
  if (index < 0 || index >= static_cast<int>(build_list_.size())) {
    log_.line("Scene index " + std::to_string(index) + " is not in the build list");
    return;
  }
  do_load(index);
}

void Game::load_scene_now(std::string name, const std::function<void(Scene&)>& build) {
  switch_scene(std::move(name), -1, build);
}

void Game::do_load(int index) {
  const SceneEntry& entry = build_list_[static_cast<std::size_t>(index)];
  switch_scene(entry.name, index, entry.build);
}

// The one scene switch: the old scene's objects go (survivors kept), their sequences and
// delayed calls with them, then the new scene is built and its active objects created.
void Game::switch_scene(std::string name, int index, const std::function<void(Scene&)>& build) {
  pending_load_.reset();
  std::vector<std::unique_ptr<Object>> survivors;
  if (scene_) scene_->destroy_everything(true, survivors);
  scene_.reset();
  scheduler_.compact();
  scene_ = std::make_unique<Scene>(*this, std::move(name), index);
  ++scenes_loaded_;
  for (auto& o : survivors) scene_->adopt(std::move(o));
  if (build) build(*scene_);
  scene_->go_live();
}

void Game::post(std::function<void()> fn) {
  std::lock_guard lock(posted_->mutex);
  posted_->queue.push_back(std::move(fn));
}

void Game::deliver_posted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(posted_->mutex);
    batch.swap(posted_->queue);
  }
  // Callbacks posted while delivering wait for the next frame.
  for (auto& fn : batch) fn();
}

void Game::request_quit(int status) {
  quit_ = true;
  exit_status_ = status;
}

void Game::frame(Nanos real_delta) {
  // 1. Platform callbacks: timed deliveries due by the last frame's real time, then work
  // posted from other threads. Either may schedule more; that waits for a later frame.
  scheduler_.run_deliveries();
  deliver_posted();
  // 2. Input.
  models_.input_port.begin_frame();
  if (poll_input) poll_input(*this);
  // 3. Clock.
  clock_.advance(real_delta);
  models_.audio_port.clock_advanced(clock_);
  if (!scene_) return;
  Scene& s = *scene_;
  // Held (a full-screen ad covers the game): the platform's callbacks and input above have
  // run, game time stood still, and no game logic runs; the frame is only drawn.
  if (clock_.held()) {
    draw(s);
    return;
  }
  // 4. First-frame starts.
  s.run_starts();
  // 5. Physics in fixed steps of game time.
  for (std::size_t i = 0; i < s.systems_.size(); ++i) s.systems_[i].second->before_physics();
  int steps = 0;
  while (physics_ns_ + Clock::kFixedStep <= clock_.game_ns()) {
    if (steps == def_.max_physics_steps) {
      physics_ns_ = clock_.game_ns() - (clock_.game_ns() - physics_ns_) % Clock::kFixedStep;
      break;
    }
    physics_ns_ += Clock::kFixedStep;
    ++steps;
    call_hook(s, Hook::PhysicsStep, [](Component& c) { c.physics_step(); });
    for (std::size_t i = 0; i < s.systems_.size(); ++i)
      s.systems_[i].second->fixed_step(clock_.fixed_delta());
  }
  const float alpha =
      static_cast<float>(static_cast<double>(clock_.game_ns() - physics_ns_) / Clock::kFixedStep);
  for (std::size_t i = 0; i < s.systems_.size(); ++i)
    s.systems_[i].second->after_physics(std::clamp(alpha, 0.f, 1.f));
  // 6. Update.
  call_hook(s, Hook::Update, [](Component& c) { c.update(); });
  // 7. Sequences and delayed calls.
  scheduler_.run_sequences();
  scheduler_.run_invokes();
  scheduler_.compact();
  // 8. Late update.
  call_hook(s, Hook::LateUpdate, [](Component& c) { c.late_update(); });
  // 9. UI meshes, the immediate pass, drawing.
  draw(s);
  // 10. Destruction, then a requested scene load.
  s.destroy_pending();
  scheduler_.compact();
  if (pending_load_) do_load(*pending_load_);
}

// Step 9: the scene systems' pre-render (UI meshes), the immediate pass, the mixer and the
// render hook. A held frame runs only this.
void Game::draw(Scene& s) {
  for (std::size_t i = 0; i < s.systems_.size(); ++i) s.systems_[i].second->pre_render();
  models_.gui_port.begin_pass();
  call_hook(s, Hook::Gui, [this](Component& c) { c.on_gui(models_.gui); });
  models_.audio_port.mix(clock_);
  if (render) render(*this);
}

// Calls fn on every started, live component whose type overrides hook, in creation order.
// live_enabled_ (set between on_enable and on_disable) is exactly "enabled and active in the
// hierarchy" in a live scene, so no parents are walked. A hook may enable, disable or add
// components as the walk goes: it then carries on after the component it just called, so
// each component is offered the hook once, and only if it is live when its turn comes, as
// in a walk over every component. Added ones have not started and wait for the next frame.
template <class Fn>
void Game::call_hook(Scene& s, Hook hook, Fn&& fn) {
  if (def_.walk_every_component) {
    for (std::size_t i = 0; i < s.components_.size(); ++i) {
      Component* c = s.components_[i];
      if (c->started_ && c->live_enabled_) fn(*c);
    }
    return;
  }
  const std::vector<Component*>& list = s.components_with(hook);
  std::uint64_t version = s.hook_list_version(hook);
  for (std::size_t i = 0; i < list.size();) {
    Component* c = list[i];
    if (c->started_ && c->live_enabled_) fn(*c);
    if (s.hook_list_version(hook) == version) {
      ++i;
      continue;
    }
    version = s.hook_list_version(hook);
    i = s.hook_index_after(hook, *c);
  }
}

}  // namespace eng
