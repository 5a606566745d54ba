#pragma once
// Small helpers that lay out the scenes' UI: panels, labels, images and buttons on a canvas
// in the 1280x720 reference space. Rectangles are given as centre (x, y, from the bottom
// left of the parent) and size, or as full-stretch.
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

// The Text of a label built with label().
eng::Text* text_of(eng::Object& o);

}  // namespace content::ui
