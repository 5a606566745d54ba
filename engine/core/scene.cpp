/*
 * Owns a scene's objects and takes their components through their hooks: on_create and on_enable
 * once the scene is live, on_start in a later pass, on_disable and on_destroy at the end. objects_
 * owns the objects in one flat list, while the parent and child links, the name index, components_
 * and the hook lists hold plain pointers that must be dropped when an object is freed. Destroying
 * takes two steps: mark_destroy only sets flags, and destroy_pending does the teardown. Objects
 * kept for another scene leave through destroy_everything and enter it through adopt.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/game.h"

namespace eng {

Scene::Scene(Game& game, std::string name, int build_index)
    : game_(game), name_(std::move(name)), build_index_(build_index) {}

Scene::~Scene() {
  // Objects go before the systems: a collider's teardown still reaches its physics world.
  std::vector<std::unique_ptr<Object>> none;
  destroy_everything(false, none);
  systems_.clear();
}

Object& Scene::create(std::string name, Object* parent) {
  auto o = std::make_unique<Object>(*this, std::move(name));
  Object& ref = *o;
  objects_.push_back(std::move(o));
  ref.order_ = next_object_order_++;
  index_name(ref);
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->transform_.children_.push_back(&ref);
  }
  // A new object has no components yet, so there is nothing to create or enable.
  return ref;
}

Object* Scene::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  if (it == by_name_.end()) return nullptr;
  for (Object* o : it->second)
    if (o->active_in_hierarchy()) return o;
  return nullptr;
}

Object* Scene::find_any(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() || it->second.empty() ? nullptr : it->second.front();
}

void Scene::index_name(Object& o) {
  std::vector<Object*>& same = by_name_[o.name_];
  // Renamed objects keep their creation place among namesakes: insert by order.
  const auto at = std::upper_bound(same.begin(), same.end(), o.order_,
                                   [](std::uint64_t order, const Object* x) { return order < x->order_; });
  same.insert(at, &o);
}

// Finds the entry by the current name_, so a rename must call this before it changes the name.
void Scene::unindex_name(const Object& o) {
  const auto it = by_name_.find(o.name_);
  if (it == by_name_.end()) return;
  std::erase(it->second, &o);
  if (it->second.empty()) by_name_.erase(it);
}

std::vector<Object*> Scene::roots() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->transform_.parent_) out.push_back(o.get());
  return out;
}

void Scene::go_live() {
  // Set before the walk, so a component that a hook attaches meanwhile is created and enabled at
  // once by attach_component.
  live_ = true;
  for (Object* root : roots())
    if (root->active_self_) activate_tree(*root);
}

void Scene::create_and_enable(Component& c) {
  if (c.destroyed_) return;
  if (!c.created_) {
    // Set before the hook, so a nested call does not run on_create twice. A disabled component on
    // an active object is still created here.
    c.created_ = true;
    c.on_create();
  }
  // on_create may have destroyed or disabled the component or switched its object off, so all of
  // it is tested again. live_enabled_ keeps on_enable and on_disable in pairs.
  if (c.destroyed_ || !c.enabled_ || c.live_enabled_ || !c.object_->active_in_hierarchy()) return;
  c.live_enabled_ = true;
  enlist(c);
  c.on_enable();
  if (!c.started_) pending_start_.push_back(&c);
}

void Scene::disable(Component& c) {
  if (!c.live_enabled_) return;
  c.live_enabled_ = false;
  delist(c);
  c.on_disable();
}

void Scene::activate_tree(Object& root) {
  if (!root.active_in_hierarchy()) return;
  // Hooks may add components or children while we walk: index loops over live vectors.
  for (std::size_t i = 0; i < root.components_.size(); ++i) {
    if (!root.active_in_hierarchy()) return;
    create_and_enable(*root.components_[i]);
  }
  // A copy, as hooks may add or move children; the parent test below skips a child that has moved
  // away.
  auto children = root.transform_.children_;
  for (Object* ch : children)
    if (ch->active_self_ && ch->transform_.parent_ == &root) activate_tree(*ch);
}

void Scene::deactivate_tree(Object& root) {
  for (auto& c : root.components_) {
    disable(*c);
    // Sequences end with their object's deactivation; delayed calls do not.
    game_.end_sequences_of(c.get());
  }
  auto children = root.transform_.children_;
  for (Object* ch : children)
    if (ch->active_self_) deactivate_tree(*ch);
}

void Scene::attach_component(Object& o, std::unique_ptr<Component> c, const std::function<void()>& init,
                             HookSet hooks) {
  Component* raw = c.get();
  raw->object_ = &o;
  raw->hooks_ = hooks;
  raw->order_ = next_order_++;
  o.components_.push_back(std::move(c));
  o.forget_lookups();
  components_.push_back(raw);
  // init runs before on_create, so the hook sees the values it sets. While the scene is being
  // built, or on an inactive object, the hooks wait for activate_tree.
  if (init) init();
  if (live_ && o.active_in_hierarchy()) create_and_enable(*raw);
}

// Puts c into the list of each hook it overrides, by order_. A component re-enabled with order 4
// goes between 2 and 7 rather than last, so walks keep creation order.
void Scene::enlist(Component& c) {
  for (std::size_t h = 0; h < hook_lists_.size(); ++h) {
    if (!(c.hooks_ & hook_bit(static_cast<Hook>(h)))) continue;
    auto& list = hook_lists_[h];
    // Nearly always the newest component: an append.
    auto at = list.end();
    if (!list.empty() && list.back()->order_ > c.order_)
      at = std::upper_bound(list.begin(), list.end(), c.order_,
                            [](std::uint64_t order, const Component* e) { return order < e->order_; });
    list.insert(at, &c);
    ++hook_versions_[h];
  }
}

void Scene::delist(Component& c) {
  for (std::size_t h = 0; h < hook_lists_.size(); ++h) {
    if (!(c.hooks_ & hook_bit(static_cast<Hook>(h)))) continue;
    auto& list = hook_lists_[h];
    const auto at =
        std::lower_bound(list.begin(), list.end(), c.order_,
                         [](const Component* e, std::uint64_t order) { return e->order_ < order; });
    if (at != list.end() && *at == &c) {
      list.erase(at);
      ++hook_versions_[h];
    }
  }
}

// Searches by order and not by position, so c may have left the list: with orders 2, 5, 9 and c at
// 5 the result is 2, and with 5 gone it is 1, the entry for 9 both times.
std::size_t Scene::hook_index_after(Hook hook, const Component& c) const {
  const auto& list = hook_lists_[static_cast<std::size_t>(hook)];
  const auto at = std::upper_bound(list.begin(), list.end(), c.order_,
                                   [](std::uint64_t order, const Component* e) { return order < e->order_; });
  return static_cast<std::size_t>(at - list.begin());
}

void Scene::mark_destroy(Object& o) {
  if (o.destroy_pending_) return;
  o.destroy_pending_ = true;
  any_pending_destroy_ = true;
}

void Scene::mark_destroy(Component& c) {
  if (c.destroy_pending_) return;
  c.destroy_pending_ = true;
  any_pending_destroy_ = true;
}

void Scene::run_starts() {
  // Taken out first: a component enabled by an on_start is queued for the next call. One that is
  // inactive now is dropped, and create_and_enable queues it again when it is next enabled.
  auto pending = std::move(pending_start_);
  pending_start_.clear();
  for (Component* c : pending) {
    if (c->started_ || !c->is_active_and_enabled()) continue;
    c->started_ = true;
    c->on_start();
  }
}

// Tears down o and its subtree but frees nothing. Setting destroy_pending_ on each object lets
// destroy_pending collect them for removal.
void Scene::destroy_object_now(Object& o) {
  if (o.active_in_hierarchy() && live_) deactivate_tree(o);
  // Children first, so a parent's on_destroy still sees nothing half gone above it.
  auto children = o.transform_.children_;
  for (Object* ch : children) destroy_object_now(*ch);
  for (auto& s : systems_) s.second->object_destroyed(o);
  for (auto& c : o.components_) {
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    if (c->created_) c->on_destroy();
    game_.end_sequences_of(c.get());
    game_.end_invokes_of(c.get());
  }
  o.destroy_pending_ = true;  // marks it for removal below
}

void Scene::destroy_pending() {
  while (any_pending_destroy_) {
    // Cleared before the work, so a component that a hook marks raises it again and the loop makes
    // another round.
    any_pending_destroy_ = false;
    // Objects: every marked object whose ancestors are not marked takes its subtree along.
    std::vector<Object*> marked;
    for (auto& o : objects_) {
      if (!o->destroy_pending_) continue;
      bool ancestor_marked = false;
      for (Object* p = o->transform_.parent_; p; p = p->transform_.parent_)
        if (p->destroy_pending_) ancestor_marked = true;
      // If a parent and its child are both marked, only the parent is listed; the child goes with
      // its subtree, and the systems hear of it once.
      if (!ancestor_marked) marked.push_back(o.get());
    }
    std::unordered_set<const Object*> gone;
    for (Object* o : marked) {
      destroy_object_now(*o);
      if (Object* p = o->transform_.parent_) std::erase(p->transform_.children_, o);
      o->transform_.parent_ = nullptr;
      o->transform_.forget_world();
    }
    for (auto& o : objects_)
      if (o->destroy_pending_) gone.insert(o.get());
    // Components marked on their own.
    for (auto& o : objects_) {
      if (gone.count(o.get())) continue;
      for (auto& c : o->components_) {
        if (!c->destroy_pending_ || c->destroyed_) continue;
        disable(*c);
        c->destroyed_ = true;
        if (c->created_) c->on_destroy();
        game_.end_sequences_of(c.get());
        game_.end_invokes_of(c.get());
      }
    }
    // The plain pointers go first: these tests read destroyed_, so they must run while the
    // components still exist.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    // Destroyed components were disabled first and have left the lists; this only guards.
    for (std::size_t h = 0; h < hook_lists_.size(); ++h)
      if (std::erase_if(hook_lists_[h], [](Component* c) { return c->destroyed_; }) > 0) ++hook_versions_[h];
    std::erase_if(pending_start_, [](Component* c) { return c->destroyed_; });
    for (auto& o : objects_)
      if (!gone.count(o.get()) && std::erase_if(o->components_, [](auto& c) { return c->destroyed_; }) > 0)
        o->forget_lookups();
    // Reads the object's name, so it must come before the objects are freed.
    for (const Object* o : gone) unindex_name(*o);
    std::erase_if(objects_, [&](auto& o) { return gone.count(o.get()) > 0; });
  }
}

void Scene::destroy_everything(bool keep_survivors, std::vector<std::unique_ptr<Object>>& survivors) {
  std::unordered_set<const Object*> kept;
  if (keep_survivors) {
    for (Object* root : roots()) {
      if (!root->keep_) continue;
      std::vector<Object*> stack{root};
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        kept.insert(o);
        for (Object* ch : o->transform_.children_) stack.push_back(ch);
      }
    }
  }
  for (Object* root : roots())
    if (!kept.count(root)) destroy_object_now(*root);
  // Moving an object out leaves a null entry, erased below; what remains after that is freed by
  // objects_.clear().
  for (auto& o : objects_)
    if (kept.count(o.get())) survivors.push_back(std::move(o));
  std::erase_if(objects_, [](auto& o) { return o == nullptr; });
  components_.clear();
  for (auto& list : hook_lists_) list.clear();
  pending_start_.clear();
  by_name_.clear();
  objects_.clear();
  any_pending_destroy_ = false;
}

// Takes in a single object, since destroy_everything hands over each one of a kept subtree
// separately. No hook runs: a component that was live stays live and only rejoins the hook lists.
void Scene::adopt(std::unique_ptr<Object> o) {
  o->scene_ = this;
  // Survivors keep their order among themselves and come before what the new scene builds.
  for (auto& c : o->components_)
    if (!c->destroyed_) {
      c->order_ = next_order_++;
      components_.push_back(c.get());
      if (c->live_enabled_) enlist(*c);
    }
  o->order_ = next_object_order_++;
  index_name(*o);
  objects_.push_back(std::move(o));
}

}  // namespace eng
