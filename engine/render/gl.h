#pragma once
// The GL entry points of the renderer: libepoxy on the desktop (it serves desktop and ES
// contexts alike), emscripten's GLES 3 headers in a browser (WebGL 2).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
