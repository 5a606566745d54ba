#pragma once
// A number label that counts up to the value it was authored with, one step per 60 Hz
// reference frame of real time (from 50 below it), with an optional looping tick sound (the AudioSource on
// this object). It works once: after the final value it removes itself and the label keeps the text.
#include <cstdint>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/component.h"

class TextCount : public eng::Component {
 public:
  bool count = true;  // false shows the final value at once
  std::string Text;   // for scene authors; nothing reads it

  void on_create() override;
  // After every ordinary update of the frame, so the label shows this frame's value.
  void late_update() override;

 private:
  void Finish();

  std::int32_t Limit = 0;     // the final value, read from the label
  std::int32_t counter = 0;   // the value shown next
  bool reachedLimit = false;  // counter has been shown at Limit (keeps counter from overflowing)
  bool invalid = false;       // the label did not hold an integer
  eng::TickCounter steps;     // counting steps due, at 60 a second
  bool begun = false;         // the first step has been shown
};
