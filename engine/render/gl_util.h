#pragma once
// Small OpenGL helpers the renderer's passes share. Need a current GL context.
#include <epoxy/gl.h>

#include <string>

namespace eng {

// A shader of that type from source; 0 with error set (the driver's log) when it fails.
GLuint compile(GLenum type, const char* src, std::string& error);
// A linked program of a vertex and a fragment shader; 0 with error set when it fails.
GLuint link(const char* vs, const char* fs, std::string& error);

}  // namespace eng
