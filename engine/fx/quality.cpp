/*
 * Converts a quality level to and from its name, and gives the fixed budget of what that level
 * draws. Names match exactly, in lower case, and a name from quality_name reads back through
 * quality_from_name as the same level.
 */
#include "engine/fx/quality.h"

namespace eng {

std::optional<Quality> quality_from_name(std::string_view name) {
  if (name == "low") return Quality::Low;
  if (name == "medium") return Quality::Medium;
  if (name == "high") return Quality::High;
  return std::nullopt;
}

std::string_view quality_name(Quality quality) {
  switch (quality) {
    case Quality::Low:
      return "low";
    case Quality::Medium:
      return "medium";
    case Quality::High:
      return "high";
  }
  // Reached only by a value outside the three levels, such as one cast from an integer;
  // quality_budget falls back to medium as well.
  return "medium";
}

QualityBudget quality_budget(Quality quality) {
  switch (quality) {
    case Quality::Low:
      return {.shadow_size = 0,
              .particle_cap = 256,
              .skid_segments = 256,
              .msaa_samples = 0,
              .draw_distance = 350,
              .detail_scale = 0.6f,
              .detail_shadows = false,
              .anisotropy = 1};
    case Quality::Medium:
      return {.shadow_size = 1024,
              .particle_cap = 1024,
              .skid_segments = 1024,
              .msaa_samples = 0,
              .draw_distance = 600,
              .detail_scale = 1,
              .detail_shadows = false,
              .anisotropy = 4};
    case Quality::High:
      return {.shadow_size = 2048,
              .particle_cap = 4096,
              .skid_segments = 4096,
              .msaa_samples = 4,
              .draw_distance = 800,
              .detail_scale = 1.8f,
              .detail_shadows = true,
              .anisotropy = 8};
  }
  // This call ends at once, because Medium has its own case above.
  return quality_budget(Quality::Medium);
}

}  // namespace eng
