#pragma once
// The headless harness: a game with an in-memory store, a seed and a fixed frame step. It
// loads a real scene or one built in the test, steps frames, real seconds or until a
// condition, and captures log lines and sound plays.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"

namespace test {

struct HarnessDef {
  std::uint64_t seed = 1;
  double step = 1.0 / 60.0;  // real seconds a frame
  bool echo_log = false;     // also print log lines to stderr
  // Frames are shown, as in a window: label meshes built in the frame's UI step, the maps
  // laid out, smoke and marks made. Tests that only wait in simulated time and read texts
  // and play, not pictures, switch it off to run the headless loop.
  bool label_meshes = true;
};

class Harness {
 public:
  explicit Harness(HarnessDef def = {});
  ~Harness();

  eng::Game& game() { return *game_; }
  eng::Scene& scene() { return game_->scene(); }
  eng::MemoryStore& store() { return store_; }
  eng::Input& input() { return game_->input(); }

  // Builds a scene from a function and makes it live (no frame runs).
  eng::Scene& load(const std::function<void(eng::Scene&)>& build, std::string name = "Test");

  // Runs n frames of the fixed step.
  void step(int frames = 1);
  // Runs frames until at least seconds of real time have passed.
  void run_seconds(double seconds);
  // Runs frames until pred holds (checked after each frame) or max_seconds pass; returns
  // whether pred held.
  bool run_until(const std::function<bool()>& pred, double max_seconds = 60);

  // Plays a script (the same format as --script) from the current real time on.
  void play_script(std::string_view script_text);

  // A player's press at the centre of the button on the active object of that name, through
  // the UI's hit test; false when it did not click that button (missing, hidden, covered or
  // not interactable). why, when given, says what happened instead.
  bool click(std::string_view name, std::string* why = nullptr);
  // Escape, Enter and the other keys go through the input as a device's would; the frame
  // after the press reads them. press_key presses and releases in one frame.
  void press_key(eng::Key key);

  const std::vector<std::string>& logs() const { return logs_; }
  bool logged(std::string_view line) const;
  std::size_t count_logged(std::string_view line) const;
  void clear_logs() { logs_.clear(); }
  // Sound plays recorded by the null mixer.
  const std::vector<eng::SoundPlay>& plays() const;
  std::size_t count_plays(std::string_view clip) const;

  double step_seconds() const { return step_; }

 private:
  eng::MemoryStore store_;
  std::unique_ptr<eng::Game> game_;
  double step_;
  std::vector<std::string> logs_;
  std::unique_ptr<eng::ScriptPlayer> script_;
  eng::Nanos script_origin_ = 0;
  std::vector<eng::Key> keys_down_, keys_up_;
};

// A canvas spanning the screen, and a button with a rectangle on a parent (centre and size
// in reference pixels, from the parent's bottom left), for scenes built in tests that are
// pressed as a player presses.
eng::Object& ui_canvas(eng::Scene& scene, const std::string& name = "Canvas", int sort_order = 0);
eng::Button& ui_button(eng::Object& parent, const std::string& name, eng::Vec2 centre,
                       eng::Vec2 size = {200, 80});

}  // namespace test
