#pragma once
// The desktop's main loop: frames one after the other, sleeping between them until the
// next is due. A browser build calls the same FrameLoop from its frame callback instead.
#include <string>

#include "engine/core/frame_loop.h"

namespace eng {

// Returns when loop.frame() answers false; what frame() throws goes to the caller.
void run_main_loop(FrameLoop& loop);

// Tells the page which scene is in (its body's data-scene, what the browser tests wait for,
// and the moment the first menu frame came); nothing on the desktop.
void show_scene_to_page(const std::string& name);

}  // namespace eng
