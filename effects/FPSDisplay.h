#pragma once
// A frame-time overlay in the top-left corner: smoothed milliseconds per frame and frames
// per second, in real time (the time scale does not touch it).
#include <string>

#include "engine/core/component.h"
#include "engine/ui/gui.h"

class FPSDisplay : public eng::Component {
 public:
  void update() override;
  void on_gui(eng::Gui& gui) override;

  // The overlay's text for a smoothed frame time in seconds: "{0:0.0} ms ({1:0.} fps)".
  static std::string Format(float frameSeconds);
  // Font size and strip height for a screen height in pixels: 2 % of it, truncated.
  static int FontSize(int screenHeight) { return screenHeight * 2 / 100; }

 private:
  // Exponential moving average of the real frame time, seconds, over roughly ten frames.
  float deltaTime = 0;
};
