/*
 * Copies Str to the label on enable only, so a later change waits for the next enable.
 */
#include "effects/MenuInstructionText.h"

#include "engine/ui/widgets.h"

void MenuInstructionText::on_enable() {
  if (auto* label = object().get<eng::Text>()) label->set_text(Str);
}
