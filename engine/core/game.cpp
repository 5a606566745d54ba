#include "engine/core/game.h"

#include <algorithm>
#include <mutex>

namespace eng {

struct Game::Posted {
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
};

Game::Game(GameModels models, GameDef def)
    : models_(models), def_(def), random_(def.seed), posted_(std::make_unique<Posted>()) {}

Game::~Game() {
  // Components' teardown may still call into the schedulers and services.
  scene_.reset();
  for (auto& e : seqs_)
    if (e->handle) e->handle.destroy();
  seqs_.clear();
  invokes_.clear();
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
  compact_schedulers();
  scene_ = std::make_unique<Scene>(*this, std::move(name), index);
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
  // 1. Platform callbacks.
  deliver_posted();
  // 2. Input.
  models_.input_port.begin_frame();
  if (poll_input) poll_input(*this);
  // 3. Clock.
  clock_.advance(real_delta);
  models_.audio_port.clock_advanced(clock_);
  if (!scene_) return;
  Scene& s = *scene_;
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
  run_sequences();
  run_invokes();
  compact_schedulers();
  // 8. Late update.
  call_hook(s, Hook::LateUpdate, [](Component& c) { c.late_update(); });
  // 9. UI meshes, the immediate pass, drawing.
  for (std::size_t i = 0; i < s.systems_.size(); ++i) s.systems_[i].second->pre_render();
  models_.gui_port.begin_pass();
  call_hook(s, Hook::Gui, [this](Component& c) { c.on_gui(models_.gui); });
  models_.audio_port.mix(clock_);
  if (render) render(*this);
  // 10. Destruction, then a requested scene load.
  s.destroy_pending();
  compact_schedulers();
  if (pending_load_) do_load(*pending_load_);
}

// Calls fn on every started, live component whose type overrides hook, in creation order.
// live_enabled_ (set between on_enable and on_disable) is exactly "enabled and active in the
// hierarchy" in a live scene, so no parents are walked. Index loops over the live vector: a
// hook may add components (they start next frame, so they are skipped here), and nothing
// leaves the lists before the end of the frame.
template <class Fn>
void Game::call_hook(Scene& s, Hook hook, Fn&& fn) {
  const std::vector<Component*>& list = def_.walk_every_component ? s.components_ : s.components_with(hook);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c->started_ && c->live_enabled_) fn(*c);
  }
}

// ---- Sequences ----

void Game::start_sequence(Component& owner, std::string name, Sequence seq) {
  Sequence::Handle h = seq.release();
  if (!h) return;
  if (owner.destroyed_ || !owner.object().active_in_hierarchy()) {
    // As engines do: a sequence cannot start on an inactive object.
    log_.line("Sequence '" + name + "' not started: its object '" + owner.object().name() + "' is inactive");
    h.destroy();
    return;
  }
  auto e = std::make_unique<SeqEntry>();
  e->owner = &owner;
  e->name = std::move(name);
  e->handle = h;
  SeqEntry& ref = *e;
  seqs_.push_back(std::move(e));
  resume(ref);
}

void Game::resume(SeqEntry& e) {
  e.running = true;
  auto& promise = e.handle.promise();
  promise.wait = WaitKind::None;
  e.handle.resume();
  e.running = false;
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      log_.line("Sequence '" + e.name + "' failed: " + ex.what());
    } catch (...) {
      log_.line("Sequence '" + e.name + "' failed");
    }
    kill(e);
    return;
  }
  if (e.handle.done() || e.stop_requested) {
    kill(e);
    return;
  }
  park(e);
}

void Game::park(SeqEntry& e) {
  auto& promise = e.handle.promise();
  e.wait = promise.wait;
  e.frame = clock_.frame();
  const Nanos wait = to_nanos(std::max(0.0, promise.wait_seconds));
  if (e.wait == WaitKind::Game) e.target = clock_.game_ns() + wait;
  if (e.wait == WaitKind::Real) e.target = clock_.real_ns() + wait;
  if (e.wait == WaitKind::None) e.wait = WaitKind::NextFrame;  // a bare co_await of something else
}

void Game::kill(SeqEntry& e) {
  if (e.handle) e.handle.destroy();
  e.handle = {};
  e.dead = true;
}

void Game::run_sequences() {
  walking_schedulers_ = true;
  const std::size_t n = seqs_.size();
  for (std::size_t i = 0; i < n; ++i) {
    SeqEntry& e = *seqs_[i];
    if (e.dead || e.running || e.frame >= clock_.frame()) continue;
    bool due = false;
    switch (e.wait) {
      case WaitKind::Game:
        due = clock_.game_ns() >= e.target;
        break;
      case WaitKind::Real:
        due = clock_.real_ns() >= e.target;
        break;
      case WaitKind::NextFrame:
      case WaitKind::None:
        due = true;
        break;
    }
    if (due) resume(e);
  }
  walking_schedulers_ = false;
}

void Game::stop_sequences(const Component* owner, std::string_view name, bool all_names) {
  for (auto& e : seqs_) {
    if (e->dead || e->owner != owner || (!all_names && e->name != name)) continue;
    if (e->running)
      e->stop_requested = true;
    else
      kill(*e);
  }
}

void Game::end_sequences_of(const Component* owner) { stop_sequences(owner, {}, true); }

bool Game::sequence_running(const Component* owner, std::string_view name) const {
  return std::any_of(seqs_.begin(), seqs_.end(), [&](auto& e) {
    return !e->dead && !e->stop_requested && e->owner == owner && e->name == name;
  });
}

std::size_t Game::running_sequence_count() const {
  return static_cast<std::size_t>(
      std::count_if(seqs_.begin(), seqs_.end(), [](auto& e) { return !e->dead; }));
}

// ---- Delayed calls ----

void Game::invoke(Component& owner, std::string name, double seconds, std::function<void()> fn) {
  auto e = std::make_unique<InvokeEntry>();
  e->owner = &owner;
  e->name = std::move(name);
  e->target = clock_.game_ns() + to_nanos(std::max(0.0, seconds));
  e->frame = clock_.frame();
  e->fn = std::move(fn);
  invokes_.push_back(std::move(e));
}

void Game::run_invokes() {
  walking_schedulers_ = true;
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    InvokeEntry& e = *invokes_[i];
    if (e.dead || e.frame >= clock_.frame() || clock_.game_ns() < e.target) continue;
    e.dead = true;
    auto fn = std::move(e.fn);
    // Delayed calls run whether or not the object is active (only destruction cancels them).
    if (fn) fn();
  }
  walking_schedulers_ = false;
}

void Game::cancel_invokes(const Component* owner, std::string_view name, bool all_names) {
  for (auto& e : invokes_)
    if (!e->dead && e->owner == owner && (all_names || e->name == name)) e->dead = true;
}

void Game::end_invokes_of(const Component* owner) { cancel_invokes(owner, {}, true); }

bool Game::invoking(const Component* owner, std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](auto& e) { return !e->dead && e->owner == owner && e->name == name; });
}

void Game::compact_schedulers() {
  if (walking_schedulers_) return;
  std::erase_if(seqs_, [](auto& e) { return e->dead && !e->running; });
  std::erase_if(invokes_, [](auto& e) { return e->dead; });
}

}  // namespace eng
