// The gameplay scene's HUD as built from the shipped data: what the pause panel, the coin
// offer and the steering wheel show and leave reachable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/scenes/scenes.h"
#include "content/ui_kit/ui_kit.h"
#include "engine/input/ui_input.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

class GameplayHud : public ::testing::Test {
 protected:
  test::Harness h;
  GameController* gc = nullptr;

  void SetUp() override {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    gc = h.scene().find_first<GameController>();
    ASSERT_NE(gc, nullptr);
    h.step(5);
  }

  eng::Object& any(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    if (!o) {
      ADD_FAILURE() << "no object named " << name;
      std::abort();
    }
    return *o;
  }
  eng::RectTransform::Rect rect(const std::string& name) {
    return any(name).get<eng::RectTransform>()->canvas_rect();
  }
  eng::Vehicle& car() { return *gc->PlayerVehicle()->get<eng::Vehicle>(); }
  // The picture's turn in degrees, -180..180.
  float wheelTurn() { return std::remainder(any("SteeringWheel").transform().local_euler().z, 360.f); }
};

bool overlap(const eng::RectTransform::Rect& a, const eng::RectTransform::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(GameplayHud, TheCoinOfferCoversNoPauseButtonAndNoDriveControl) {
  const auto offer = rect("RewardedADForCoinsPanel");
  EXPECT_GE(offer.x, 0);
  EXPECT_GE(offer.y, 0);
  EXPECT_LE(offer.x + offer.w, eng::kReferenceWidth);
  EXPECT_LE(offer.y + offer.h, eng::kReferenceHeight);
  // The offer stays up while paused, and in free roam while the player drives.
  for (const char* name :
       {"RGame", "SetController0", "SetController1", "SetController2", "PGame", "SteerLeft", "SteerRight",
        "Throttle", "Brake", "Handbrake", "WheelMode", "CoinsBadge"})
    EXPECT_FALSE(overlap(offer, rect(name))) << name;
  // Its own button sits inside it.
  const auto close = rect("CloseRewardAdDummy");
  EXPECT_TRUE(offer.contains({close.x, close.y}) && offer.contains({close.x + close.w, close.y + close.h}));
}

TEST_F(GameplayHud, NoThanksOverThePausePanelKeepsThePause) {
  // A reward picked up, then the pause: the offer is open over the pause panel.
  gc->PlayerVehicle()->get<PlayerVehicleBehavior>()->on_trigger_enter(
      *any("RewardObj0").get<eng::Collider>());
  ASSERT_TRUE(any("RewardedADForCoinsPanel").active_in_hierarchy());
  ASSERT_TRUE(h.click("PGame"));
  ASSERT_TRUE(h.click("CloseRewardAdDummy"));
  EXPECT_FALSE(any("RewardedADForCoinsPanel").active_in_hierarchy());
  EXPECT_TRUE(any("uiPause").active_in_hierarchy());
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f);
  const double gameBefore = h.game().clock().time();
  h.run_seconds(2);
  EXPECT_LT(h.game().clock().time() - gameBefore, 0.001);
  // Declined with no pause up, play goes on.
  ASSERT_TRUE(h.click("RGame"));
  gc->PlayerVehicle()->get<PlayerVehicleBehavior>()->on_trigger_enter(
      *any("RewardObj1").get<eng::Collider>());
  ASSERT_TRUE(h.click("CloseRewardAdDummy"));
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1.f);
}

TEST_F(GameplayHud, ThePausePanelShowsTheActiveControlMode) {
  const char* names[3] = {"BUTTONS", "WHEEL", "TILT"};
  for (int mode : {1, 2, 0}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(h.click("PGame"));
    ASSERT_TRUE(h.click("SetController" + std::to_string(mode)));
    ASSERT_TRUE(h.click("PGame"));
    h.step();
    EXPECT_EQ(any("ControlsCaption").get<eng::Text>()->text(), std::string("Controls: ") + names[mode]);
    for (int c = 0; c < 3; ++c) {
      const eng::Color shown = any("SetController" + std::to_string(c)).get<eng::Image>()->color;
      const eng::Color want = c == mode ? content::ui::kGold : content::ui::kBlueBtn;
      EXPECT_TRUE(shown.r == want.r && shown.g == want.g && shown.b == want.b) << "button " << c;
      // Its caption stays readable on the lit button: dark on gold, white on blue.
      const eng::Color text = any("SetController" + std::to_string(c))
                                  .transform()
                                  .find_child("Caption")
                                  ->get<eng::Text>()
                                  ->color();
      EXPECT_EQ(text.r < 0.5f, c == mode) << "button " << c;
    }
    ASSERT_TRUE(h.click("RGame"));
  }
}

TEST_F(GameplayHud, TheSteeringWheelTurnsWithEverySteeringSource) {
  ASSERT_TRUE(h.click("PGame"));
  ASSERT_TRUE(h.click("SetController1"));
  h.step();
  ASSERT_TRUE(any("SteeringWheel").active_in_hierarchy());
  struct Case {
    const char* source;
    void (*hold)(test::Harness&, eng::Vehicle&, bool);
    float minDeg, maxDeg;  // the picture's turn, anticlockwise positive
  };
  const Case cases[] = {
      {"D key",
       [](test::Harness& t, eng::Vehicle&, bool on) {
         on ? t.input().press(eng::Key::D) : t.input().release(eng::Key::D);
       },
       -101, -90},
      {"Left key",
       [](test::Harness& t, eng::Vehicle&, bool on) {
         on ? t.input().press(eng::Key::Left) : t.input().release(eng::Key::Left);
       },
       90, 101},
      {"pad stick half left",
       [](test::Harness& t, eng::Vehicle&, bool on) { t.input().set_analog({.steer = on ? -0.5f : 0.f}); },
       40, 60},
      {"wheel's right half",
       [](test::Harness&, eng::Vehicle& v, bool on) { v.set_touch({.wheel = on ? 1.f : 0.f}); }, -101, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    c.hold(h, car(), true);
    // Keys ease in over about 0.12 s at a standstill; by 12 frames every source is full.
    h.step(12);
    EXPECT_GE(wheelTurn(), c.minDeg);
    EXPECT_LE(wheelTurn(), c.maxDeg);
    c.hold(h, car(), false);
    h.step(12);
    EXPECT_NEAR(wheelTurn(), 0, 0.01);
  }
}

TEST_F(GameplayHud, TheReviewPromptTakesEveryPressUntilItIsClosed) {
  // The fifth completion: the prompt opens over the completion panel.
  h.store().set(keys::AppReview, 4);
  gc->CallMissionComplete();
  h.run_seconds(3.5);
  ASSERT_TRUE(any("CompletePanel").active_in_hierarchy());
  ASSERT_TRUE(any("UiAppReviewObject").active_in_hierarchy());
  // Nothing beneath it takes a press: not by the pointer, not by the keys' focus.
  for (const char* name : {"NextLevelClick", "LeaveLevelBtn", "Home", "Replay"}) {
    std::string why;
    EXPECT_FALSE(h.click(name, &why)) << name;
  }
  for (eng::Button* b : eng::UiInput::reachable_buttons(h.scene()))
    EXPECT_EQ(b->object().name(), "AppReviewPanelClose");
  for (int i = 0; i < 6; ++i) h.press_key(eng::Key::Down);
  h.press_key(eng::Key::Return);
  h.step();
  EXPECT_TRUE(any("CompletePanel").active_in_hierarchy());
  EXPECT_FALSE(any("UiAppReviewObject").active_in_hierarchy()) << "Enter pressed CLOSE, the only control";
  // Closed, the completion panel is back and takes its presses again.
  EXPECT_TRUE(h.click("NextLevelClick"));
  h.step();
  EXPECT_FALSE(any("CompletePanel").active_in_hierarchy());
}

}  // namespace
