#pragma once
// Writes a fixed instruction into the label on its object each time the object is shown.
#include <string>

#include "engine/core/component.h"

class MenuInstructionText : public eng::Component {
 public:
  std::string Str;  // the text to show

  void on_enable() override;
};
