#pragma once
// Labels that name controls ("MAP  (M to close)"): each names the control of the device the
// player used last, the key or the pad's button as printed on that pad, and follows a
// rebinding at once.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace content {

// Each "{id}" of pattern, id an action's stored name ("reset", "big_map"), becomes the
// prompt of that action's control; the rest stays as written.
std::string expand_prompts(const eng::Input& input, const std::string& pattern);

class ControlPrompt : public eng::Component {
 public:
  eng::Ref<eng::Text> text;
  std::string pattern;

  void on_enable() override { update(); }
  void update() override;
};

// Puts a ControlPrompt on the label's object.
ControlPrompt& add_control_prompt(eng::Text& label, std::string pattern);

}  // namespace content
