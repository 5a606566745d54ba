// The three animation-end hooks differ only in name; one table covers them.
#include <gtest/gtest.h>

#include "effects/FadeDisable.h"
#include "effects/Fade_Disable.h"
#include "effects/GetCoinsAnimEnd.h"
#include "tests/support/harness.h"

namespace {

TEST(AnimEndHooks, EachSwitchesOffTheObjectItSitsOnAndNothingElse) {
  const struct {
    const char* name;
    // Each lambda adds its own component and calls that component's hook directly, because the
    // three methods share no name or base the loop could call through.
    std::function<void(eng::Object&)> attachAndCall;
  } cases[] = {
      {"FadeDisable", [](eng::Object& o) { o.add<FadeDisable>().EnableFalse(); }},
      {"Fade_Disable", [](eng::Object& o) { o.add<Fade_Disable>().EnabeFalse(); }},
      {"GetCoinsAnimEnd", [](eng::Object& o) { o.add<GetCoinsAnimEnd>().EndAnim(); }},
  };
  for (const auto& c : cases) {
    // Every case gets a new harness and scene, so an object switched off by one hook cannot make
    // the next case pass.
    test::Harness h;
    eng::Object* parent = nullptr;
    eng::Object* hooked = nullptr;
    h.load([&](eng::Scene& s) {
      parent = &s.create("Panel");
      hooked = &s.create("CoinsAnim", parent);
    });
    c.attachAndCall(*hooked);
    EXPECT_FALSE(hooked->active_self()) << c.name;
    // active_self reads the parent's own flag, so a hook that hid the whole panel would fail here.
    EXPECT_TRUE(parent->active_self()) << c.name;
  }
}

}  // namespace
