#pragma once
// How much is drawn and heard: the quality level and the player's sound and camera choices,
// held in one struct that settings.toml fills and the command line overrides. Quality
// scales only what is drawn; no rule or physics step reads it.
#include <optional>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/game.h"

namespace eng {

enum class Quality {
  Low,     // no shadows, few particles, no anti-aliasing: integrated laptop GPUs
  Medium,  // the default: one soft shadow cascade, holds 60 fps on a software renderer
  High,    // a sharper shadow map, more particles and longer marks, 4x MSAA
};

// "low", "medium", "high"; anything else gives nullopt.
std::optional<Quality> quality_from_name(std::string_view name);
std::string_view quality_name(Quality quality);

// What a quality level draws.
struct QualityBudget {
  int shadow_size;      // texels a side of the sun's shadow map; 0: no shadows
  int particle_cap;     // particles alive at once, all kinds together
  int skid_segments;    // quads of skid marks kept before the oldest is reused
  int msaa_samples;     // 0: none
  float draw_distance;  // metres to the far clip (fog ends just before it)
  float detail_scale;   // times a small decoration's own draw distance
  bool detail_shadows;  // whether small decoration casts shadows
  float anisotropy;     // texels a texture look-up may average along a slant (1: trilinear only)
};

QualityBudget quality_budget(Quality quality);

// The player's presentation settings as a game-wide service.
struct PresentationSettings : Service {
  Quality quality = Quality::Medium;
  // Nobody chose the quality (no --quality, none in settings.toml): the window fits it to
  // its renderer once it knows which one draws.
  bool fit_quality = false;
  float camera_shake = 1;  // 0 none .. 1 full: how far the following camera shakes on hard hits
  VolumeMix volumes;
};

}  // namespace eng
