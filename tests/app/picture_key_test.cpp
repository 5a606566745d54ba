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
#include "engine/fx/effects.h"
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

// A pause crawls the world: its placements are left out, and an animation (it plays in game
// time) holds its pose, while a label or a panel's look still makes a new picture.
TEST_F(PictureKey, AStillWorldKeysOnlyWhatIsShownAndHowItLooks) {
  const auto still = [&] { return app::picture_key(h.game(), {}, 1280, 720, false, true); };
  const std::optional<std::uint64_t> before = still();
  ASSERT_TRUE(before);
  gauge->transform().set_position({0, 0.001f, 0});
  EXPECT_EQ(still(), before) << "a creeping object";
  EXPECT_NE(key(), before) << "the same move with the world running";
  anim->play("Pulse");
  const std::optional<std::uint64_t> pulsing = still();
  ASSERT_TRUE(pulsing) << "a pulse frozen by the pause has a key";
  EXPECT_NE(pulsing, before) << "another animation state";
  h.step();
  EXPECT_EQ(still(), pulsing) << "the frozen pulse holds";
  text->set_text("Ad count 12");
  EXPECT_NE(still(), pulsing) << "a label";
  const std::optional<std::uint64_t> labelled = still();
  gauge->set_enabled(false);
  EXPECT_NE(still(), labelled) << "a component switched off";
}

// A camera's shake offset that settled to zero is one picture whichever sign its zeros
// carry (zero times a wobble flips between +0 and -0 as the wobble turns).
TEST_F(PictureKey, ACameraAtRestKeepsItsKeyThroughSignedZeros) {
  auto& cam = h.game().scene().create("Cam").add<eng::Camera>();
  cam.view_offset = {0.f, 0.f, 0.f};
  const std::optional<std::uint64_t> plus = key();
  cam.view_offset = {-0.f, 0.f, -0.f};
  EXPECT_EQ(key(), plus);
  cam.view_offset = {0.f, 0.01f, 0.f};
  EXPECT_NE(key(), plus) << "a shake that still moves";
}

// Confetti fly in real time: a field with a celebration in the air moves the picture by
// itself, still world or not; smoke, which stands with the game's time, does not.
TEST_F(PictureKey, FlyingCelebrationsHaveNoKey) {
  auto& field = h.game().scene().create("Fx").add<eng::FxField>();
  h.step();
  EXPECT_TRUE(app::picture_key(h.game(), {}, 1280, 720, false, true));
  field.burst(eng::ParticleKind::Smoke, {0, 1, 0}, 10, 1);
  EXPECT_TRUE(app::picture_key(h.game(), {}, 1280, 720, false, true)) << "smoke";
  field.burst(eng::ParticleKind::Confetti, {0, 1, 0}, 10, 1);
  EXPECT_FALSE(app::picture_key(h.game(), {}, 1280, 720, false, true));
  EXPECT_FALSE(key());
}

}  // namespace
