#pragma once
// The immediate-mode pass: on_gui components draw labels in screen pixels each frame.
// Headless the pass runs too and keeps what was drawn, so tests can read it.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/frame_ports.h"
#include "engine/core/math.h"
#include "engine/ui/text_mesh.h"

namespace eng {

struct GuiLabel {
  float x, y, w, h;  // screen pixels, origin top left
  std::string text;
  int font_size;  // pixels from ascender to descender
  Color color;    // each channel within 0..1
  TextAlign align = TextAlign::UpperLeft;
};

// A filled rectangle under the labels (a badge, a card), screen pixels, origin top left.
struct GuiBox {
  float x, y, w, h;
  Color color;
};

class Gui final : public GuiPort {
 public:
  // The window's size (headless: 1280x720 unless set).
  int screen_width() const { return width_; }
  int screen_height() const { return height_; }
  void set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // Draws text in the rectangle, aligned within it (top left unless said). Colour channels
  // past the 0..1 scale saturate, as they do on screen.
  void label(float x, float y, float w, float h, std::string text, int font_size, Color color,
             TextAlign align = TextAlign::UpperLeft) {
    const auto sat = [](float c) { return std::clamp(c, 0.f, 1.f); };
    labels_.push_back({x,
                       y,
                       w,
                       h,
                       std::move(text),
                       font_size,
                       {sat(color.r), sat(color.g), sat(color.b), sat(color.a)},
                       align});
  }
  void box(GuiBox b) { boxes_.push_back(b); }
  // Labels of the last pass, in drawing order; the boxes are drawn before all of them.
  const std::vector<GuiLabel>& labels() const { return labels_; }
  const std::vector<GuiBox>& boxes() const { return boxes_; }
  void begin_pass() override {
    labels_.clear();
    boxes_.clear();
  }
  // What a drawer outside the frame (a viewer over a paused game) adds for one picture and
  // takes away again, so nothing piles up while no frame runs.
  struct Mark {
    std::size_t labels, boxes;
  };
  Mark mark() const { return {labels_.size(), boxes_.size()}; }
  void drop_after(Mark m) {
    if (labels_.size() > m.labels) labels_.resize(m.labels);
    if (boxes_.size() > m.boxes) boxes_.resize(m.boxes);
  }

 private:
  int width_ = 1280;
  int height_ = 720;
  std::vector<GuiLabel> labels_;
  std::vector<GuiBox> boxes_;
};

}  // namespace eng
