#pragma once
// The immediate-mode pass: on_gui components draw labels in screen pixels each frame.
// Headless the pass runs too and keeps what was drawn, so tests can read it.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct GuiLabel {
  float x, y, w, h;  // screen pixels, origin top left
  std::string text;
  int font_size;
  Color color;
};

class Gui {
 public:
  // The window's size (headless: 1280x720 unless set).
  int screen_width() const { return width_; }
  int screen_height() const { return height_; }
  void set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
  }

  void label(float x, float y, float w, float h, std::string text, int font_size, Color color) {
    labels_.push_back({x, y, w, h, std::move(text), font_size, color});
  }
  // Labels of the last pass.
  const std::vector<GuiLabel>& labels() const { return labels_; }
  void begin_pass() { labels_.clear(); }

 private:
  int width_ = 1280;
  int height_ = 720;
  std::vector<GuiLabel> labels_;
};

}  // namespace eng
