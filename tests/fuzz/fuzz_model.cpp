// The model loader on arbitrary bytes: a model, or a ModelError naming the file and the
// fault. Any other exception, a crash, a leak or a read out of bounds is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gfx/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto model = eng::parse_model(bytes, "fuzz.glb");
    // Accepted: what the game does next with it reads every node and part.
    const auto world = model->world_matrices();
    if (world.size() != model->nodes.size()) __builtin_trap();
    for (std::size_t i = 0; i < model->nodes.size(); ++i)
      for (const eng::ModelPart& p : model->nodes[i].parts)
        for (unsigned index : p.mesh->indices)
          if (index >= p.mesh->vertices.size()) __builtin_trap();
  } catch (const eng::ModelError& e) {
    if (!std::string_view(e.what()).starts_with("fuzz.glb: ")) __builtin_trap();
  }
  return 0;
}
