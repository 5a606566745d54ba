#pragma once
// A game with the player's settings kept in a scratch settings.toml and the game's scenes
// listed, for the tests of the options and controls screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/scenes/scenes.h"
#include "engine/platform/user_settings.h"
#include "tests/engine/store/scratch_dir.h"
#include "tests/support/harness.h"

namespace test {

class SettingsSceneTest : public ::testing::Test {
 protected:
  Harness h;
  ScratchDir dir;
  eng::UserSettings* settings = nullptr;

  void SetUp() override {
    auto s = std::make_unique<eng::UserSettings>();
    s->file = dir.path() / "settings.toml";
    settings = s.get();
    h.game().set_service(std::move(s));
    content::add_scenes(h.game());
  }
  void load(const char* scene) {
    h.game().load_scene_now(h.game().scene_index(scene));
    h.step(3);
  }
  bool shown(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    return o && o->active_in_hierarchy();
  }
};

}  // namespace test
