#pragma once
// What the frame asks of the game-wide models that live in the layers above the core: the
// input, the audio and the immediate pass. Each model implements its port, so the core
// drives them without knowing them; whoever assembles a game hands the models over (see
// engine/platform/game_models.h).
#include "engine/core/clock.h"

namespace eng {

class InputPort {
 public:
  // Frame step 2, before the backend polls: forget last frame's presses.
  virtual void begin_frame() = 0;

 protected:
  ~InputPort() = default;
};

class AudioPort {
 public:
  // Frame step 3, after the clock advanced: sounds played from here on are stamped now.
  virtual void clock_advanced(const Clock& clock) = 0;
  // Frame step 9, after the on_gui pass and before drawing: mix the frame.
  virtual void mix(const Clock& clock) = 0;

 protected:
  ~AudioPort() = default;
};

class GuiPort {
 public:
  // Frame step 9, before the on_gui pass: forget the last pass's labels.
  virtual void begin_pass() = 0;

 protected:
  ~GuiPort() = default;
};

}  // namespace eng
