/*
 * Converts a key between its enum value, its name in text and its USB HID scancode. Names sit in
 * one table indexed by the enum value; scancodes come from arithmetic on runs of neighbouring enum
 * values, with a switch for the rest. Apart from one alias each, both reverse lookups search that
 * same forward data, so the two directions can't drift apart.
 */
#include "engine/input/keys.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace eng {
namespace {
// The order must match enum Key: the assert below compares only the counts, so two swapped names
// would still compile.
constexpr std::string_view kNames[] = {
    "Unknown",   "A",     "B",      "C",      "D",     "E",         "F",         "G",          "H",
    "I",         "J",     "K",      "L",      "M",     "N",         "O",         "P",          "Q",
    "R",         "S",     "T",      "U",      "V",     "W",         "X",         "Y",          "Z",
    "0",         "1",     "2",      "3",      "4",     "5",         "6",         "7",          "8",
    "9",         "Space", "Return", "Escape", "Tab",   "Backspace", "LeftShift", "RightShift", "LeftCtrl",
    "RightCtrl", "Up",    "Down",   "Left",   "Right", "F1",        "F2",        "F3",         "F4",
    "F5",        "F6",    "F7",     "F8",     "F9",    "F10",       "F11",       "F12"};
static_assert(std::size(kNames) == static_cast<std::size_t>(Key::Count));

bool iequal(std::string_view a, std::string_view b) {
  // Sizes go first because std::equal reads as many characters from b as a has. The casts matter
  // because tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
  if (iequal(name, "Enter")) return Key::Return;
  // Starts at 1, so the text "Unknown" gives nullopt and not Key::Unknown.
  for (std::size_t i = 1; i < std::size(kNames); ++i)
    if (iequal(name, kNames[i])) return static_cast<Key>(i);
  return std::nullopt;
}

std::string_view key_name(Key key) { return kNames[static_cast<std::size_t>(key)]; }

int key_scancode(Key key) {
  const int k = static_cast<int>(key);
  // USB HID usages: letters from 4, digits 1..9 then 0 from 30, F1..F12 from 58.
  if (key >= Key::A && key <= Key::Z) return 4 + (k - static_cast<int>(Key::A));
  // 0 comes before 1 in the enum but after 9 in HID, so it can't share the next formula: 9 gives
  // 30 + 8 = 38.
  if (key == Key::Num0) return 39;
  if (key >= Key::Num1 && key <= Key::Num9) return 30 + (k - static_cast<int>(Key::Num1));
  if (key >= Key::F1 && key <= Key::F12) return 58 + (k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Return:
      return 40;
    case Key::Escape:
      return 41;
    case Key::Backspace:
      return 42;
    case Key::Tab:
      return 43;
    case Key::Space:
      return 44;
    case Key::Right:
      return 79;
    case Key::Left:
      return 80;
    case Key::Down:
      return 81;
    case Key::Up:
      return 82;
    case Key::LeftCtrl:
      return 224;
    case Key::LeftShift:
      return 225;
    case Key::RightCtrl:
      return 228;
    case Key::RightShift:
      return 229;
    default:
      return 0;
  }
}

Key key_from_scancode(int scancode) {
  if (scancode == 88) return Key::Return;  // the keypad's Enter
  // A key without a case in key_scancode gives 0, so 0 must not reach the search.
  if (scancode <= 0) return Key::Unknown;
  for (std::size_t i = 1; i < static_cast<std::size_t>(Key::Count); ++i)
    if (key_scancode(static_cast<Key>(i)) == scancode) return static_cast<Key>(i);
  return Key::Unknown;
}

}  // namespace eng
