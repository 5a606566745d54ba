// The frame pacer's picture key: each shown component adds its own look, so any visible
// change (a label's characters, a sprite, a material, a widget of a kind the key was never
// told about) makes a new key, an unchanged frame keeps it, and what moves by itself has
// none.
#include "app/picture_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/hash.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

// A widget of its own, drawn from its needle: the key learns of it from the widget alone.
class Gauge : public eng::Component {
 public:
  float needle = 0;
  bool add_look(eng::Hash64& key) const override {
    key.add(needle);
    return true;
  }
};

class PictureKey : public ::testing::Test {
 protected:
  void SetUp() override {
    h.load([this](eng::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<eng::Canvas>();
      auto& label = s.create("Coins", &canvas);
      label.add<eng::RectTransform>();
      text = &label.add<eng::Text>();
      text->set_text("Stored TotalCoins 1234 on the menu");
      auto& icon = s.create("Icon", &canvas);
      icon.add<eng::RectTransform>();
      image = &icon.add<eng::Image>();
      image->sprite = "coin";
      button = &icon.add<eng::Button>();
      shine = &icon.add<eng::Shine>();
      shine->set_enabled(false);
      auto& car = s.create("Car");
      mesh = &car.add<eng::MeshRenderer>();
      anim = &car.add<eng::Animator>();
      anim->play("Idle");
      gauge = &s.create("Gauge").add<Gauge>();
    });
    h.step();
  }
  std::optional<std::uint64_t> key() { return app::picture_key(h.game(), {}, 1280, 720, false); }

  test::Harness h;
  eng::Text* text = nullptr;
  eng::Image* image = nullptr;
  eng::Button* button = nullptr;
  eng::Shine* shine = nullptr;
  eng::MeshRenderer* mesh = nullptr;
  eng::Animator* anim = nullptr;
  Gauge* gauge = nullptr;
};

TEST_F(PictureKey, EveryVisibleChangeMakesANewKeyAndAStillFrameKeepsIt) {
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      // Same length, same string object: only the characters differ.
      {"a label's text", [&] { text->set_text("Stored TotalCoins 9999 on the menu"); }},
      {"a label's colour",
       [&] {
         text->set_color({1, 0, 0, 1});
       }},
      {"a sprite", [&] { image->sprite = "star"; }},
      {"an image's fill", [&] { image->fill_amount = 0.5f; }},
      {"a button that cannot be pressed", [&] { button->interactable = false; }},
      {"a material's colour",
       [&] {
         mesh->materials[0].color = {0, 0, 1, 1};
       }},
      {"a material's texture", [&] { mesh->materials[0].texture = "checker"; }},
      {"a widget the key was never told of", [&] { gauge->needle = 0.25f; }},
      {"an object moved",
       [&] {
         gauge->transform().set_position({0, 1, 0});
       }},
      {"a component switched off", [&] { gauge->set_enabled(false); }},
  };
  std::optional<std::uint64_t> before = key();
  ASSERT_TRUE(before);
  h.step();
  EXPECT_EQ(key(), before) << "nothing changed";
  for (const auto& c : changes) {
    c.apply();
    const std::optional<std::uint64_t> after = key();
    ASSERT_TRUE(after) << c.change;
    EXPECT_NE(*after, *before) << c.change;
    before = after;
  }
}

TEST_F(PictureKey, WhatMovesByItselfHasNoKey) {
  ASSERT_TRUE(key());
  shine->set_enabled(true);
  EXPECT_FALSE(key()) << "a shine sweeps";
  shine->set_enabled(false);
  anim->play("Pulse");
  EXPECT_FALSE(key()) << "a pulsing state";
  anim->play("Hover color");
  EXPECT_TRUE(key()) << "a state that only recolours stands still";
  EXPECT_FALSE(app::picture_key(h.game(), {}, 1280, 720, true)) << "the frame-time overlay";
}

}  // namespace
