// The on-screen wheel and stick: a finger's place across a "steer" control steers the bus, and the
// wheel's shapes turn and the knob slides with whatever steers it.
#include "game/core/SteerLook.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/ui/Widgets.h"

namespace {

// The fixture builds a small control tree, with a steer button, a wheel shape holding a nested
// shape, and a knob, and points a SteerLook at the wheel and knob. A test sets the steering
// through the button or the static keyboard input, runs one frame and reads the angles and the
// knob's offset. That static input outlives a test, so it is cleared both before and after each
// one.
class SteerLookTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    driving::DriveInput::keyboard = {};
    auto& controls = scene().create_object("allconttrol");
    add<driving::DriveControls>(controls);
    auto& scheme = scene().create_object("Wheel", &controls);
    auto& wheel_obj = scene().create_object("Steer", &scheme);
    wheel_ = &add<driving::DriveButton>(wheel_obj);
    wheel_->action = "steer";
    auto& spokes = scene().create_object("Spokes", &scheme);
    add<engine::UiRect>(spokes);
    spokes_ = &add<engine::UiShape>(spokes);
    auto& lower = scene().create_object("Lower", &spokes);
    lower_ = &add<engine::UiShape>(lower);
    auto& knob = scene().create_object("Knob", &scheme);
    knob_ = &add<engine::UiRect>(knob);
    knob_->offset = {220, -150};
    look_ = &add<SteerLook>(spokes);
    look_->wheel = &spokes;
    look_->knob = &knob;
    frames(1);
  }
  void TearDown() override {
    driving::DriveInput::keyboard = {};
    EngineTest::TearDown();
  }
  driving::DriveButton* wheel_ = nullptr;
  engine::UiShape* spokes_ = nullptr;
  engine::UiShape* lower_ = nullptr;
  engine::UiRect* knob_ = nullptr;
  SteerLook* look_ = nullptr;
};

TEST_F(SteerLookTest, AFingerOnTheWheelSteersByWhereItHolds) {
  wheel_->held = true;
  wheel_->value = -0.5f;
  // Read before the frame runs, so the button's effect on the input is checked apart from the
  // look.
  EXPECT_FLOAT_EQ(driving::gather_input().steer, -0.5f);
  frames(1);
  // Full steering is 120 degrees of turn and 70 units of knob travel, so -0.5 gives -60 and -35.
  EXPECT_FLOAT_EQ(spokes_->angle, -60.0f);
  EXPECT_FLOAT_EQ(lower_->angle, -60.0f);
  EXPECT_FLOAT_EQ(knob_->offset.x, 220.0f - 35.0f);
  EXPECT_FLOAT_EQ(knob_->offset.y, -150.0f);
  // Let go: the wheel and the knob come back to the middle.
  wheel_->held = false;
  // value is still -0.5 here; clearing held alone must bring the steering back to 0.
  frames(1);
  EXPECT_FLOAT_EQ(spokes_->angle, 0.0f);
  EXPECT_FLOAT_EQ(knob_->offset.x, 220.0f);
}

TEST_F(SteerLookTest, TheGamepadsStickTurnsTheWheelToo) {
  driving::DriveInput::keyboard.steer = 1.0f;
  frames(1);
  EXPECT_FLOAT_EQ(look_->steer, 1.0f);
  EXPECT_FLOAT_EQ(spokes_->angle, 120.0f);
  // The knob's resting 220 plus the full 70.
  EXPECT_FLOAT_EQ(knob_->offset.x, 290.0f);
}

}  // namespace
