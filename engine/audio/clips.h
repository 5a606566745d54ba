#pragma once
// The game's sounds, synthesised in code at start-up (no sound files ship with the game):
// "click" (also "press"), "checkpoint", "coin" (also "reward"), "typing" (also "type",
// "tick"), "countdown" (also "beep"), "impact", and the loops "engine" (its pitch follows
// the car's engine speed), "skid", "music_menu" and "music_drive".
#include <memory>
#include <string_view>
#include <vector>

namespace eng {

inline constexpr int kClipRate = 44100;  // samples a second

struct Clip {
  std::vector<float> samples;  // mono, -1..1, kClipRate a second
  // Loops are made to join without a click: their end leads into their start.
  bool seamless_loop = false;
  double seconds() const { return static_cast<double>(samples.size()) / kClipRate; }
};

// The clip of that name, made once and shared; nullptr for a name the game has no sound for.
std::shared_ptr<const Clip> find_clip(std::string_view name);

}  // namespace eng
