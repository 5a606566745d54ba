#pragma once
// The key of a frame's picture, for the window's frame pacer: equal keys, the same picture,
// so a frame that would draw it again can be left out. It covers every shown object's world
// placement and what each of its components adds as its look (Component::add_look), the
// immediate pass's labels, the UI's focus and the window size.
#include <cstdint>
#include <optional>

#include "engine/core/game.h"
#include "engine/render/ui_batch.h"

namespace app {

// Empty when the picture moves by itself (a component says so: a shine, an animated state;
// a full-screen ad and its countdown; the frame-time overlay): such frames are always drawn.
// world_still: game time stands or crawls (a pause, an ad break), so neither the world's
// placements nor the animations, which play in game time, can move visibly from one frame
// to the next: they are left out (an animation counts by its state), and the renderer holds
// the world's picture. What is shown, the looks and the labels still count.
std::optional<std::uint64_t> picture_key(eng::Game& game, const eng::UiState& ui, int width, int height,
                                         bool show_fps, bool world_still = false);

// Game time scales below this stand or crawl: a second of real time moves the world by
// less than a hundredth of a second's travel.
inline constexpr float kCrawlingTimeScale = 0.01f;

}  // namespace app
