/*
 * Checks that a state's name selects the right kind of animation, and that a kind and a time then
 * give the expected scale, alpha and spin.
 */
#include "engine/render/anim_look.h"

#include <gtest/gtest.h>

namespace {

// An empty name pulses, while "Idle", a name with no animation word, stays still.
TEST(RenderAnimLook, KindFollowsTheStateName) {
  const struct {
    const char* state;
    eng::AnimKind kind;
  } cases[] = {{"Enable Anim", eng::AnimKind::Pulse},
               {"Post Check color", eng::AnimKind::Still},
               {"SpinCoin", eng::AnimKind::Spin},
               {"rotate", eng::AnimKind::Spin},
               {"FadeOut", eng::AnimKind::Fade},
               {"Hide", eng::AnimKind::Fade},
               {"", eng::AnimKind::Pulse},
               {"Idle", eng::AnimKind::Still}};
  for (const auto& c : cases) EXPECT_EQ(eng::anim_kind(c.state), c.kind) << c.state;
}

TEST(RenderAnimLook, LooksMoveOverTime) {
  // A pulse at time 0 must equal the default look, so it starts without a jump.
  EXPECT_EQ(eng::anim_look(eng::AnimKind::Pulse, 0), eng::AnimLook{});
  EXPECT_GT(eng::anim_look(eng::AnimKind::Pulse, 0.4f).scale, 1.07f);
  EXPECT_LT(eng::anim_look(eng::AnimKind::Fade, 0.625f).alpha, 0.3f);
  EXPECT_FLOAT_EQ(eng::anim_look(eng::AnimKind::Spin, 1).spin_deg, 90);
  EXPECT_EQ(eng::anim_look(eng::AnimKind::Still, 3), eng::AnimLook{});
}

}  // namespace
