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
std::optional<std::uint64_t> picture_key(eng::Game& game, const eng::UiState& ui, int width, int height,
                                         bool show_fps);

}  // namespace app
