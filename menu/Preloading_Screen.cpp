/*
 * Starts a delayed call at normal time scale that replaces the current scene with the menu scene.
 */
#include "menu/Preloading_Screen.h"

#include "engine/core/game.h"

namespace {
constexpr int kMenuSceneIndex = 1;
}

void Preloading_Screen::on_start() {
  game().clock().set_time_scale(1);
  invoke("LoadNextScene", kSplashSeconds, [this] { LoadNextScene(); });
}

void Preloading_Screen::LoadNextScene() { game().load_scene(kMenuSceneIndex); }
