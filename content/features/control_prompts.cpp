/*
 * Turns a pattern such as "Press {reset}" into label text by replacing each known action id with
 * its current prompt. ControlPrompt rebuilds that text on every update and writes it only when it
 * differs, so a rebinding or a change of device needs no notification.
 */
#include "content/features/control_prompts.h"

#include "engine/core/game.h"

namespace content {

std::string expand_prompts(const eng::Input& input, const std::string& pattern) {
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('{', at);
    const std::size_t close = open == std::string::npos ? open : pattern.find('}', open);
    if (close == std::string::npos) {
      out.append(pattern, at, std::string::npos);
      break;
    }
    out.append(pattern, at, open - at);
    const std::string id = pattern.substr(open + 1, close - open - 1);
    bool known = false;
    for (std::size_t i = 0; i < eng::kActionCount; ++i)
      if (eng::action_id(static_cast<eng::Action>(i)) == id) {
        out += eng::action_prompt(input, static_cast<eng::Action>(i));
        known = true;
      }
    // An unknown id goes back with its braces; moving past the closing brace keeps the scan
    // advancing.
    if (!known) out.append(pattern, open, close - open + 1);
    at = close + 1;
  }
  return out;
}

void ControlPrompt::update() {
  if (!text) return;
  std::string now = expand_prompts(game().input(), pattern);
  if (now != text->text()) text->set_text(std::move(now));
}

ControlPrompt& add_control_prompt(eng::Text& label, std::string pattern) {
  auto& p = label.object().add<ControlPrompt>();
  p.text = label;
  p.pattern = std::move(pattern);
  p.update();
  return p;
}

}  // namespace content
