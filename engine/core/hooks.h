#pragma once
// The per-frame hooks a component type overrides, found from its type when it is added, so
// the frame calls each hook only on the components that have one (most have none: a mesh
// renderer or a collider is only data). A hook the lookup cannot see (declared private or
// overloaded in the type) counts as overridden: the component is called and nothing is lost.
#include <cstdint>
#include <type_traits>

namespace eng {

class Component;
class Gui;

enum class Hook : std::uint8_t {
  PhysicsStep,  // frame step 5, before each fixed step
  Update,       // step 6
  LateUpdate,   // step 8
  Gui,          // step 9, the immediate pass
  Count
};

using HookSet = std::uint8_t;
inline constexpr HookSet kAllHooks = (1u << static_cast<unsigned>(Hook::Count)) - 1;
constexpr HookSet hook_bit(Hook h) { return static_cast<HookSet>(1u << static_cast<unsigned>(h)); }

// True when T (or a base between it and Component) declares the hook. &T::update names the
// most derived declaration, so its type is a member of Component exactly when nobody below
// Component declared one.
template <class T>
constexpr HookSet hooks_of() {
  HookSet set = 0;
  if constexpr (requires { &T::physics_step; }) {
    if (!std::is_same_v<decltype(&T::physics_step), void (Component::*)()>)
      set |= hook_bit(Hook::PhysicsStep);
  } else {
    set |= hook_bit(Hook::PhysicsStep);
  }
  if constexpr (requires { &T::update; }) {
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) set |= hook_bit(Hook::Update);
  } else {
    set |= hook_bit(Hook::Update);
  }
  if constexpr (requires { &T::late_update; }) {
    if (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) set |= hook_bit(Hook::LateUpdate);
  } else {
    set |= hook_bit(Hook::LateUpdate);
  }
  if constexpr (requires { &T::on_gui; }) {
    if (!std::is_same_v<decltype(&T::on_gui), void (Component::*)(Gui&)>) set |= hook_bit(Hook::Gui);
  } else {
    set |= hook_bit(Hook::Gui);
  }
  return set;
}

}  // namespace eng
