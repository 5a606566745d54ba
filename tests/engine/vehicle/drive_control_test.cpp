/*
 * Presses drive controls with hand-made pointer events and reads the touch state that results on
 * two cars. Only Car takes player input, and the fixture gives the control no vehicle, so the
 * control must find Car itself unless a test points it elsewhere. Except where the cars are
 * destroyed, no test steps a frame: a press, a release or hiding has to act within the call.
 */
#include "engine/vehicle/drive_control.h"

#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

using eng::DriveControl;
using eng::DriveInput;
using eng::Vehicle;

class DriveControlTest : public ::testing::Test {
 protected:
  test::Harness h;
  Vehicle* parked = nullptr;
  Vehicle* car = nullptr;
  DriveControl* control = nullptr;
  const eng::PointerEvent press{{10, 10}};

  void SetUp() override {
    h.load([&](eng::Scene& s) {
      // Parked is created before Car, so a control that simply took the first vehicle would fail
      // the tests.
      parked = &s.create("Parked").add_with<Vehicle>([](Vehicle& v) { v.player_controlled = false; });
      car = &s.create("Car").add<Vehicle>();
      control = &s.create("Pedal").add<DriveControl>();
    });
  }
};

TEST_F(DriveControlTest, HoldingAControlHoldsItOnThePlayersVehicle) {
  struct Case {
    DriveInput input;
    // The member pointer lets one loop read the matching flag on both cars.
    bool eng::TouchControls::*flag;
  };
  const Case cases[] = {{DriveInput::Gas, &eng::TouchControls::gas},
                        {DriveInput::Brake, &eng::TouchControls::brake},
                        {DriveInput::Left, &eng::TouchControls::left},
                        {DriveInput::Right, &eng::TouchControls::right},
                        {DriveInput::Handbrake, &eng::TouchControls::handbrake}};
  for (const Case& c : cases) {
    control->input = c.input;
    control->on_pointer_down(press);
    EXPECT_TRUE(car->touch().*c.flag);
    EXPECT_FALSE(parked->touch().*c.flag);  // not player controlled
    control->on_pointer_up(press);
    EXPECT_FALSE(car->touch().*c.flag);
  }
}

TEST_F(DriveControlTest, TheWheelHalvesTurnTheWheelWhileHeld) {
  control->input = DriveInput::WheelLeft;
  control->on_pointer_down(press);
  EXPECT_EQ(car->touch().wheel, -1.f);
  control->on_pointer_up(press);
  EXPECT_EQ(car->touch().wheel, 0.f);
  control->input = DriveInput::WheelRight;
  control->vehicle = parked;  // pointed at a vehicle, it drives that one
  control->on_pointer_down(press);
  EXPECT_EQ(parked->touch().wheel, 1.f);
  EXPECT_EQ(car->touch().wheel, 0.f);
}

TEST_F(DriveControlTest, HidingAHeldControlReleasesIt) {
  control->input = DriveInput::Gas;
  control->on_pointer_down(press);
  ASSERT_TRUE(car->touch().gas);
  // No pointer-up is sent here; deactivation alone has to clear both the car's flag and the held
  // state.
  control->object().set_active(false);
  EXPECT_FALSE(car->touch().gas);
  EXPECT_FALSE(control->held());
}

TEST_F(DriveControlTest, WithNoVehicleAPressDoesNothing) {
  car->object().destroy();
  parked->object().destroy();
  // A frame passes so that the destroyed cars are gone before the press.
  h.step();
  control->on_pointer_down(press);
  EXPECT_TRUE(control->held());
  control->on_pointer_up(press);
  EXPECT_FALSE(control->held());
}

}  // namespace
