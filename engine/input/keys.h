#pragma once
// The keys the game knows, named by their place on a US keyboard: a key is a physical
// position (an SDL scancode), so "W" is the key above "S" whatever the layout prints on it.
#include <optional>
#include <string_view>

namespace eng {

enum class Key {
  Unknown,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  Up,
  Down,
  Left,
  Right,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// "A".."Z", "0".."9", "Space", "Return" (also "Enter"), "Escape", "Tab", "Backspace",
// "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "Up", "Down", "Left", "Right",
// "F1".."F12"; letters in either case. Unknown names give nullopt.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);
// The key's USB HID usage (SDL's scancode), what settings.toml stores; 0 for Unknown.
int key_scancode(Key key);
// The key at a scancode; Key::Unknown for keys the game does not use.
Key key_from_scancode(int scancode);

}  // namespace eng
