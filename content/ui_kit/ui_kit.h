#pragma once
// Small helpers that lay out the scenes' UI: panels, labels, images and buttons on a canvas
// in the 1280x720 reference space. Rectangles are given as centre (x, y, from the bottom
// left of the parent) and size, or as full-stretch.
//
// On a window of another shape the canvas grows past 1280x720 along one side (see
// eng::CanvasSpace). A box placed on a parent that covers the whole screen then holds on to
// the part of the screen it lies in: a box in the left or right third keeps its distance
// from that edge, one in the bottom or top third from that edge, one in the middle third
// keeps its offset from the middle, and a box as wide (high) as the screen stretches with it.
// So corners stay corners, bars along the bottom stay there and panels stay centred; at
// 1280x720 every box is where its numbers say. hold() pins a box elsewhere (a row that must
// stay together).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace content::ui {

// The game's UI palette, shared by every scene.
inline constexpr eng::Color kPanel{0.06f, 0.07f, 0.11f, 0.9f};
inline constexpr eng::Color kGold{1, 0.83f, 0.2f, 1};
inline constexpr eng::Color kGreenBtn{0.2f, 0.72f, 0.32f, 1};
inline constexpr eng::Color kBlueBtn{0.2f, 0.45f, 0.9f, 1};
inline constexpr eng::Color kRedBtn{0.85f, 0.22f, 0.2f, 1};
inline constexpr eng::Color kGreyBtn{0.32f, 0.35f, 0.42f, 1};

struct Box {
  float x, y, w, h;  // centre and size, reference pixels, y up, relative to the parent's bottom left
};

// Anchors for hold(): fractions of the parent, (0, 0) bottom left.
inline constexpr eng::Vec2 kBottomLeft{0, 0}, kBottom{0.5f, 0}, kBottomRight{1, 0};
inline constexpr eng::Vec2 kLeft{0, 0.5f}, kMiddle{0.5f, 0.5f}, kRight{1, 0.5f};
inline constexpr eng::Vec2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1};

// The root of a UI tree: a full-screen rectangle with a Canvas.
eng::Object& canvas(eng::Scene& scene, const std::string& name, int sort_order = 0);

// An empty rectangle (a group) under parent.
eng::Object& group(eng::Object& parent, const std::string& name, Box box);
// A rectangle stretched over the whole parent.
eng::Object& fill(eng::Object& parent, const std::string& name);

// A coloured image (sprite "" is a plain rectangle; "round" a rounded one).
eng::Image& image(eng::Object& parent, const std::string& name, Box box, eng::Color color,
                  const std::string& sprite = "round");
eng::Text& label(eng::Object& parent, const std::string& name, Box box, const std::string& text, float size,
                 eng::Color color = eng::kWhite, eng::TextAlign align = eng::TextAlign::Center);
// A button: image with a Button, a caption child; on_click bound to fn. The object is named
// name (scripts and tests press buttons by name).
eng::Button& button(eng::Object& parent, const std::string& name, Box box, const std::string& caption,
                    std::function<void()> fn, eng::Color color = {0.95f, 0.55f, 0.1f, 1},
                    float text_size = 28);

// Marks the buttons of those names (shown or not) as back controls: Escape and the pad's B
// press the topmost one a press can reach, so they close panels and pause play.
void mark_back_controls(eng::Scene& scene, std::initializer_list<std::string_view> names);

// Whether o's rectangle is the whole screen at any window shape: a canvas, or stretched over
// a parent that is.
bool spans_screen(const eng::Object& o);
// The anchor a box of a screen-wide parent holds on to, as described at the top.
eng::Vec2 auto_anchor(Box box);
// Re-anchors the box of o (made by these helpers) at anchor, keeping where it sits at
// 1280x720; anchor is a fraction of the parent's rectangle.
void hold(eng::Object& o, eng::Vec2 anchor);

// The Text of a label built with label().
eng::Text* text_of(eng::Object& o);

}  // namespace content::ui
