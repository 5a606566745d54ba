/*
 * Lets the player rebind actions and keeps the settings, the input model and the captions in step.
 * Choose records the awaited slot and starts an input capture; update later collects the result,
 * writes it into a copy of the bindings and passes that to store, then refresh redraws the rows.
 * The screen holds no bindings of its own: they are read from settings on each use. The component
 * sits on the canvas while panel is only the child shown or hidden, so update can still run after
 * Back.
 */
#include "content/features/controls_panel.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "content/ui_kit/ui_kit.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/replay/state_hash.h"

namespace content {
namespace {

constexpr eng::Color kConflict{1, 0.35f, 0.3f, 1};
constexpr eng::Color kWaiting{0.55f, 0.85f, 1, 1};

const char* slot_name(ControlsPanel::Slot s) {
  switch (s) {
    case ControlsPanel::Slot::Key:
      return "Key";
    case ControlsPanel::Slot::AltKey:
      return "Alt";
    case ControlsPanel::Slot::Pad:
      return "Pad";
  }
  return "";
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const char* style_name(eng::PadStyle s) {
  switch (s) {
    case eng::PadStyle::Xbox:
      return "PAD (XBOX)";
    case eng::PadStyle::PlayStation:
      return "PAD (PLAYSTATION)";
    case eng::PadStyle::Nintendo:
      return "PAD (NINTENDO)";
    case eng::PadStyle::Generic:
      break;
  }
  return "PAD";
}

}  // namespace

// Without a settings source the screen still shows the defaults, though store then changes
// nothing.
eng::Bindings ControlsPanel::bindings() const {
  return settings ? settings().bindings() : eng::default_bindings();
}

// The input model is given the set read back from the settings, not b, so that both work from the
// same bindings.
void ControlsPanel::store(const eng::Bindings& b) {
  if (!settings) return;
  eng::UserSettings& s = settings();
  s.set_bindings(b);
  game().input().set_bindings(s.bindings());
}

std::string ControlsPanel::shown(eng::Action action, Slot slot) const {
  if (waiting_ && waiting_->action == action && waiting_->slot == slot)
    return slot == Slot::Pad ? "PRESS A BUTTON" : "PRESS A KEY";
  const eng::Bindings b = bindings();
  if (slot == Slot::Pad) return eng::pad_control_label(b.pad_of(action), game().input().pad_style());
  return eng::key_label(b.keys_of(action)[slot == Slot::Key ? 0 : 1]);
}

std::string ControlsPanel::conflict(eng::Action action) const {
  const eng::Bindings b = bindings();
  std::vector<eng::Action> with = b.key_conflicts(action);
  // Key conflicts come first and a pad conflict is added only if its action is not yet listed, so
  // an action sharing both a key and a pad button is named once.
  for (eng::Action a : b.pad_conflicts(action))
    if (std::find(with.begin(), with.end(), a) == with.end()) with.push_back(a);
  if (with.empty()) return "";
  std::string out = "ALSO";
  for (std::size_t i = 0; i < with.size(); ++i) out += (i ? ", " : " ") + upper(eng::action_caption(with[i]));
  return out;
}

void ControlsPanel::refresh() {
  const eng::Bindings b = bindings();
  for (Row& r : rows) {
    for (std::size_t s = 0; s < 3; ++s) {
      if (!r.values[s]) continue;
      const auto slot = static_cast<Slot>(s);
      const bool wait = waiting_ && waiting_->action == r.action && waiting_->slot == slot;
      // Only the control that is shared turns red, so the eye finds which one to change.
      bool clash = false;
      if (slot == Slot::Pad) {
        clash = !b.pad_conflicts(r.action).empty();
      } else {
        // key_conflicts takes only an action and cannot tell the row's two keys apart, so this
        // slot's own key is tested against the other actions instead. Unknown ends the loop at
        // once: two empty slots are no clash.
        const eng::Key k = b.keys_of(r.action)[slot == Slot::Key ? 0 : 1];
        for (std::size_t i = 0; i < eng::kActionCount && k != eng::Key::Unknown; ++i)
          clash =
              clash || (static_cast<eng::Action>(i) != r.action && b.binds(static_cast<eng::Action>(i), k));
      }
      r.values[s]->set_text(shown(r.action, slot));
      r.values[s]->set_color(wait ? kWaiting : clash ? kConflict : eng::kWhite);
    }
    if (r.conflict) r.conflict->set_text(conflict(r.action));
  }
  if (padHeading) padHeading->set_text(style_name(game().input().pad_style()));
  // update compares against these to notice a change of device or pad style, so they are recorded
  // with each redraw.
  shownDevice_ = game().input().last_device();
  shownStyle_ = game().input().pad_style();
}

void ControlsPanel::open() {
  if (panel) panel->set_active(true);
  refresh();
}

void ControlsPanel::Choose(eng::Action action, Slot slot) {
  // Overwrites a pending wait, so one slot at most is awaited.
  waiting_ = Waiting{action, slot};
  waitFresh_ = true;
  game().input().begin_capture(slot == Slot::Pad ? eng::CaptureKind::Pad : eng::CaptureKind::Key);
  refresh();
}

// A finished capture may still be held by the input model; taking and dropping it keeps a later
// wait from receiving it.
void ControlsPanel::stop_waiting() {
  if (waiting_) game().input().cancel_capture();
  (void)game().input().take_captured();
  waiting_.reset();
}

void ControlsPanel::update() {
  eng::Input& in = game().input();
  if (waiting_) {
    // A press of the pointer elsewhere gives up on the wait (a press on another row starts
    // that one's wait in its click). The frame of the choice holds the press that chose it.
    const bool choiceFrame = std::exchange(waitFresh_, false);
    for (const eng::PointerAction& a : in.frame_pointer_actions())
      if (!choiceFrame && a.kind == eng::PointerAction::Kind::Down &&
          in.capturing() != eng::CaptureKind::None) {
        stop_waiting();
        refresh();
        return;
      }
    if (const std::optional<eng::Captured> got = in.take_captured()) {
      const Waiting w = *waiting_;
      // Cleared before the binding is stored and logged, because shown would otherwise answer
      // PRESS A KEY instead of the new control.
      waiting_.reset();
      // A cancelled capture leaves the old binding, and the refresh below only restores the
      // caption.
      if (!got->cancelled) {
        eng::Bindings b = bindings();
        if (w.slot == Slot::Pad)
          b.pad_of(w.action) = got->pad;
        else
          b.keys_of(w.action)[w.slot == Slot::Key ? 0 : 1] = got->key;
        store(b);
        log("Bound " + std::string(eng::action_caption(w.action)) + " to " + shown(w.action, w.slot));
      }
      refresh();
      return;
    }
  }
  if (in.last_device() != shownDevice_ || in.pad_style() != shownStyle_) refresh();
}

// Input would otherwise stay in capture with no screen left to collect the result.
void ControlsPanel::on_disable() { stop_waiting(); }

void ControlsPanel::ResetDefaults() {
  stop_waiting();
  store(eng::default_bindings());
  refresh();
}

void ControlsPanel::Back() {
  // Needed here as well as in on_disable: hiding panel leaves the component on the canvas enabled.
  stop_waiting();
  if (panel) panel->set_active(false);
  if (onClose) onClose();
}

ControlsPanel& build_controls_panel(eng::Scene& scene, std::function<eng::UserSettings&()> settings) {
  auto& canvas = ui::canvas(scene, "ControlsCanvas", 60);
  // Menu chrome that takes no part in play: recordings made before it replay as they did.
  canvas.set_tag(std::string(eng::kUnrecordedTag));
  auto& controls = canvas.add<ControlsPanel>();
  controls.settings = std::move(settings);
  // The button callbacks keep this raw pointer, so they must not outlive the component; both
  // belong to this canvas.
  ControlsPanel* c = &controls;
  auto& dim = ui::image(canvas, "ControlsPanel", {640, 360, 1280, 720}, {0, 0, 0, 0.6f}, "");
  // Opaque: the options screen lies under it.
  auto& box = ui::image(dim.object(), "ControlsBox", {640, 360, 1000, 690}, {0.06f, 0.07f, 0.11f, 1});
  eng::Object& p = box.object();
  ui::label(p, "Heading", {500, 655, 600, 48}, "CONTROLS", 40, ui::kGold);
  const eng::Color dimText{0.7f, 0.72f, 0.8f, 1};
  ui::label(p, "Col_Key", {420, 610, 170, 28}, "KEY", 18, dimText);
  ui::label(p, "Col_Alt", {600, 610, 170, 28}, "OTHER KEY", 18, dimText);
  controls.padHeading = ui::label(p, "Col_Pad", {800, 610, 210, 28}, "PAD", 18, dimText);
  float y = 568;
  for (std::size_t i = 0; i < eng::kActionCount; ++i) {
    const auto action = static_cast<eng::Action>(i);
    const std::string id(eng::action_id(action));
    ui::label(p, "Action_" + id, {150, y + 6, 240, 30}, std::string(eng::action_caption(action)), 22,
              eng::kWhite, eng::TextAlign::MiddleLeft);
    ControlsPanel::Row row{action, {}, {}};
    row.conflict =
        ui::label(p, "Conflict_" + id, {150, y - 15, 240, 18}, "", 13, kConflict, eng::TextAlign::MiddleLeft);
    const float xs[3] = {420, 600, 800};
    const float ws[3] = {170, 170, 210};
    for (std::size_t s = 0; s < 3; ++s) {
      const auto slot = static_cast<ControlsPanel::Slot>(s);
      auto& b = ui::button(
          p, "Bind_" + id + "_" + slot_name(slot), {xs[s], y, ws[s], 40}, "-",
          [c, action, slot] { c->Choose(action, slot); }, ui::kGreyBtn, 18);
      // Should a button have no Caption text, its value stays empty and refresh passes over it.
      if (eng::Object* caption = b.object().transform().find_child("Caption"))
        if (eng::Text* t = caption->get<eng::Text>()) row.values[s] = *t;
    }
    controls.rows.push_back(row);
    // Rows run downward 52 units apart: 568, 516, 464 and so on. Another action adds a row by
    // itself, but the hint and the buttons below stay at fixed heights.
    y -= 52;
  }
  ui::label(p, "Hint", {500, 92, 900, 26},
            "Choose one, then press the new key or pad button. Escape cancels.", 17, dimText);
  ui::button(
      p, "ControlsReset", {300, 42, 300, 54}, "RESET TO DEFAULTS", [c] { c->ResetDefaults(); }, ui::kRedBtn,
      22);
  auto& back = ui::button(
      p, "ControlsBack", {700, 42, 220, 54}, "BACK", [c] { c->Back(); }, ui::kGreenBtn, 26);
  back.back_control = true;
  // Hidden once everything is built; the captions read "-" until a refresh fills them, which open
  // does.
  dim.object().set_active(false);
  controls.panel = dim.object();
  return controls;
}

}  // namespace content
