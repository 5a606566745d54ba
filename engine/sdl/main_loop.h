#pragma once
// The desktop's main loop: frames one after the other, sleeping between them until the
// next is due. A browser build calls the same FrameLoop from its frame callback instead.
#include "engine/core/frame_loop.h"

namespace eng {

// Returns when loop.frame() answers false; what frame() throws goes to the caller.
void run_main_loop(FrameLoop& loop);

}  // namespace eng
