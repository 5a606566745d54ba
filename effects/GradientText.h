#pragma once
// Colours the label (or other UI graphic) on its object with a two-colour gradient by
// rewriting every vertex colour each time the UI system rebuilds the mesh: StartColor at
// the top (or right), EndColor at the bottom (or left). The label's own colour does not
// show under it. Listed for scene authors as "UI/Effects/Gradient".
#include <cstdint>

#include "engine/core/component.h"
#include "engine/ui/text_mesh.h"

class GradientText : public eng::Component {
 public:
  static constexpr const char* kMenuPath = "UI/Effects/Gradient";

  enum class Type : std::int32_t {
    Vertical = 0,    // along the label's local y
    Horizontal = 1,  // along the label's local x
  };

  Type GradientType = Type::Vertical;
  // Shifts the gradient along the axis (the editor offers -1.5 to 1.5); positive values move
  // every vertex toward EndColor.
  float Offset = 0;
  eng::Color32 StartColor{255, 255, 255, 255};
  eng::Color32 EndColor{0, 0, 0, 255};

  // Switching the component on or off rebuilds the label at once; a changed setting shows
  // at the label's next rebuild.
  void on_mesh_rebuild(eng::TextMesh& mesh) override;
};
