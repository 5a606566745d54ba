#include "effects/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/core/game.h"
#include "engine/ui/gui.h"

namespace {
// Red and blue far past the 0..1 scale saturate on screen: opaque magenta.
constexpr eng::Color kOverlayColor{236, 0, 220, 1};
}  // namespace

void FPSDisplay::update() { deltaTime += (game().clock().unscaled_delta() - deltaTime) * 0.1f; }

std::string FPSDisplay::Format(float frameSeconds) {
  // Halves round away from zero (16.25 ms shows 16.3), as the display format does; printf
  // alone would round them to even.
  const double ms = std::round(static_cast<double>(frameSeconds * 1000.0f) * 10.0) / 10.0;
  // Before the first frame there is no frame time to invert; show zeros, not "inf".
  const double fps = frameSeconds > 0 ? std::round(static_cast<double>(1.0f / frameSeconds)) : 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
  return buf;
}

void FPSDisplay::on_gui(eng::Gui& gui) {
  const int w = gui.screen_width();
  const int s = FontSize(gui.screen_height());
  gui.label(0, 0, static_cast<float>(w), static_cast<float>(s), Format(deltaTime), s, kOverlayColor,
            eng::TextAlign::UpperLeft);
}
