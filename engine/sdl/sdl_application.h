#pragma once
// The window backend's side of the application service: addresses are opened with
// SDL_OpenURL and the executable's folder comes from SDL_GetBasePath.
#include <filesystem>
#include <string>

namespace eng {

// Hands url to SDL_OpenURL. SDL starts the desktop's opener (xdg-open on Linux) without a
// shell and cannot tell whether that program exists, so its absence on PATH is checked
// first: false then, and when SDL reports a failure.
bool sdl_open_url(const std::string& url);

// SDL_GetBasePath() as a path; empty when SDL cannot tell.
std::filesystem::path sdl_base_path();

}  // namespace eng
