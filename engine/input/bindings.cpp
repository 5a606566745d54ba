/*
 * Looks up the ids, captions and button labels of actions and pad controls, finds bindings that
 * clash, and writes and reads the key table as text. The two constant tables are indexed by the
 * enum values, so a lookup is a cast and an array access, and their rows must stay in enum order.
 * No mutable state is kept here: changes go to the Bindings value that a caller passes in or gets
 * back.
 */
#include "engine/input/bindings.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace eng {
namespace {

struct ActionText {
  std::string_view id, caption;
};
constexpr ActionText kActions[] = {
    {"throttle", "Throttle"},       {"brake", "Brake / reverse"}, {"steer_left", "Steer left"},
    {"steer_right", "Steer right"}, {"handbrake", "Handbrake"},   {"reset", "Reset car"},
    {"look_back", "Look back"},     {"big_map", "Map"},           {"pause", "Pause"},
};
// Checks only the number of rows. Swapped rows still compile and give two actions each other's id
// and caption, so a new action needs its row at the same position as in the enum.
static_assert(std::size(kActions) == kActionCount);

struct PadText {
  std::string_view id;       // SDL's name
  std::string_view xbox;     // printed on an Xbox-style pad
  std::string_view ps;       // printed on a PlayStation pad
  std::string_view switch_;  // printed on a Nintendo pad (face buttons by position)
};
constexpr PadText kPad[] = {
    {"none", "-", "-", "-"},
    {"a", "A", "CROSS", "B"},
    {"b", "B", "CIRCLE", "A"},
    {"x", "X", "SQUARE", "Y"},
    {"y", "Y", "TRIANGLE", "X"},
    {"back", "VIEW", "SHARE", "-"},
    {"guide", "GUIDE", "PS", "HOME"},
    {"start", "MENU", "OPTIONS", "+"},
    {"leftstick", "LS", "L3", "LS"},
    {"rightstick", "RS", "R3", "RS"},
    {"leftshoulder", "LB", "L1", "L"},
    {"rightshoulder", "RB", "R1", "R"},
    {"dpup", "D-PAD UP", "D-PAD UP", "D-PAD UP"},
    {"dpdown", "D-PAD DOWN", "D-PAD DOWN", "D-PAD DOWN"},
    {"dpleft", "D-PAD LEFT", "D-PAD LEFT", "D-PAD LEFT"},
    {"dpright", "D-PAD RIGHT", "D-PAD RIGHT", "D-PAD RIGHT"},
    {"lefttrigger", "LT", "L2", "ZL"},
    {"righttrigger", "RT", "R2", "ZR"},
    {"leftx", "LEFT STICK", "LEFT STICK", "LEFT STICK"},
    {"rightx", "RIGHT STICK", "RIGHT STICK", "RIGHT STICK"},
    {"lefty", "LEFT STICK Y", "LEFT STICK Y", "LEFT STICK Y"},
    {"righty", "RIGHT STICK Y", "RIGHT STICK Y", "RIGHT STICK Y"},
};
static_assert(std::size(kPad) == static_cast<std::size_t>(PadControl::Count));

bool steering(Action a) { return a == Action::SteerLeft || a == Action::SteerRight; }

}  // namespace

// Count is not a valid argument for this lookup or the next ones: it would index one past the
// table's end.
std::string_view action_id(Action action) { return kActions[static_cast<std::size_t>(action)].id; }
std::string_view action_caption(Action action) { return kActions[static_cast<std::size_t>(action)].caption; }

std::string_view pad_control_id(PadControl control) { return kPad[static_cast<std::size_t>(control)].id; }

// Exact, case-sensitive search. "none" yields PadControl::None while an unknown name yields
// nullopt, so a caller can tell an unbound control from a bad name.
std::optional<PadControl> pad_control_from_id(std::string_view id) {
  for (std::size_t i = 0; i < std::size(kPad); ++i)
    if (kPad[i].id == id) return static_cast<PadControl>(i);
  return std::nullopt;
}

bool pad_control_is_stick(PadControl control) {
  return control == PadControl::LeftStickX || control == PadControl::RightStickX ||
         control == PadControl::LeftStickY || control == PadControl::RightStickY;
}

std::string pad_control_label(PadControl control, PadStyle style) {
  const PadText& t = kPad[static_cast<std::size_t>(control)];
  switch (style) {
    case PadStyle::Xbox:
      return std::string(t.xbox);
    case PadStyle::PlayStation:
      return std::string(t.ps);
    case PadStyle::Nintendo:
      return std::string(t.switch_);
    // Leaves the switch for the id in capitals, so "lefttrigger" becomes "LEFTTRIGGER".
    case PadStyle::Generic:
      break;
  }
  std::string s(t.id);
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

bool Bindings::binds(Action a, Key k) const {
  // Free slots hold Key::Unknown. Without this test, two actions with no alternate key, such as
  // Handbrake and Reset in the defaults, would count as sharing one.
  if (k == Key::Unknown) return false;
  const auto& ks = keys_of(a);
  return ks[0] == k || ks[1] == k;
}

std::vector<Action> Bindings::key_conflicts(Action a) const {
  std::vector<Action> out;
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto other = static_cast<Action>(i);
    if (other == a) continue;
    for (Key k : keys_of(a))
      if (binds(other, k)) {
        out.push_back(other);
        // One shared key is enough; going on would list the action twice when both keys match.
        break;
      }
  }
  return out;
}

std::vector<Action> Bindings::pad_conflicts(Action a) const {
  std::vector<Action> out;
  const PadControl mine = pad_of(a);
  if (mine == PadControl::None) return out;
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto other = static_cast<Action>(i);
    if (other == a || pad_of(other) != mine) continue;
    // SteerLeft and SteerRight both on LeftStickX, as in the defaults, pass here. Both on DpadLeft
    // are still reported, and so is Throttle on LeftStickX, against each steering action.
    if (steering(a) && steering(other) && pad_control_is_stick(mine)) continue;
    out.push_back(other);
  }
  return out;
}

// Nine actions with two slots each give eighteen numbers, free slots included. The position alone
// says which slot a number belongs to, so reordering Action changes the meaning of texts already
// stored.
std::string key_bindings_text(const Bindings& bindings) {
  std::string out;
  for (const auto& keys : bindings.keys)
    for (Key k : keys) out += (out.empty() ? "" : " ") + std::to_string(key_scancode(k));
  return out;
}

bool set_key_bindings_text(std::string_view text, Bindings& bindings) {
  // Work goes on in a copy, so a failure halfway leaves the caller's keys whole. The copy also
  // carries over the pad controls and dead zone, which the text does not hold.
  Bindings b = bindings;
  std::size_t at = 0;
  for (auto& keys : b.keys)
    for (Key& k : keys) {
      while (at < text.size() && text[at] == ' ') ++at;
      int code = 0;
      const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), code);
      // from_chars does not skip spaces, hence the loop before it. A text with too few numbers
      // fails here, as nothing is left to parse.
      if (ec != std::errc() || end == text.data() + at) return false;
      at = static_cast<std::size_t>(end - text.data());
      k = key_from_scancode(code);
      // Zero may stand for a free slot; another number that maps to no key rejects the text.
      if (code != 0 && k == Key::Unknown) return false;
    }
  while (at < text.size() && text[at] == ' ') ++at;
  // A nineteenth number or stray letters after the last slot reject the text, while trailing
  // spaces do not.
  if (at != text.size()) return false;
  bindings = b;
  return true;
}

Bindings default_bindings() {
  Bindings b;
  // An action left out of the calls below would keep its zero-initialised slots, which for the pad
  // means PadControl::None.
  const auto set = [&b](Action a, Key primary, Key alternate, PadControl pad) {
    b.keys_of(a) = {primary, alternate};
    b.pad_of(a) = pad;
  };
  set(Action::Throttle, Key::W, Key::Up, PadControl::RightTrigger);
  set(Action::Brake, Key::S, Key::Down, PadControl::LeftTrigger);
  set(Action::SteerLeft, Key::A, Key::Left, PadControl::LeftStickX);
  set(Action::SteerRight, Key::D, Key::Right, PadControl::LeftStickX);
  set(Action::Handbrake, Key::Space, Key::Unknown, PadControl::X);
  set(Action::Reset, Key::R, Key::Unknown, PadControl::Y);
  set(Action::LookBack, Key::C, Key::Unknown, PadControl::LeftShoulder);
  set(Action::BigMap, Key::M, Key::Unknown, PadControl::Back);
  set(Action::Pause, Key::P, Key::Unknown, PadControl::Start);
  return b;
}

}  // namespace eng
