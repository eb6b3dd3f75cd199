// The driving package on a flat test ground: suspension, speed limits, drag, brakes, steering,
// input from the on-screen controls, the controls' scheme switch and the camera rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "driving/TiltFallback.h"
#include "driving/TiltSensor.h"
#include "engine/data/ClassRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"

namespace {

using driving::DriveInput;

class DrivingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DriveInput::keyboard = {};
    driving::TiltSensor::reset();
    driving::DriveKeys::held = {};
    driving::CameraRig::view = driving::CameraRig::chase;
    // Tiles rather than one huge box: ray casts against very large boxes lose precision.
    for (int x = -2; x < 2; ++x)
      for (int z = -3; z < 12; ++z) {
        auto& tile = scene().create_object("Ground");
        tile.set_local_position({x * 100.0f + 50.0f, -0.5f, z * 100.0f + 50.0f});
        add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
      }
  }
  void TearDown() override {
    DriveInput::keyboard = {};
    driving::TiltSensor::reset();
    driving::DriveKeys::held = {};
    driving::CameraRig::view = driving::CameraRig::chase;
    EngineTest::TearDown();
  }

  // A bus as the vehicle templates make it: the body box above the wheels' contact height.
  engine::GameObject& make_bus(std::string tag = "Player") {
    auto& bus = scene().create_object("Bus");
    bus.tag = std::move(tag);
    auto& rb = add<engine::RigidBody>(bus);
    rb.mass = 8000.0f;
    auto& box = add<engine::BoxCollider>(bus);
    box.size = {2.5f, 3.0f, 11.0f};
    box.center = {0.0f, 2.0f, 0.0f};
    add<driving::VehicleController>(bus);
    return bus;
  }
  static driving::VehicleController& controller(engine::GameObject& bus) {
    return *bus.get<driving::VehicleController>();
  }
  static glm::vec3 forward(const engine::GameObject& o) { return o.rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }
  void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }

  // Full throttle until the bus reaches `kmh`; returns the seconds it took, or -1.
  double speed_up_to(engine::GameObject& bus, float kmh, double give_up = 60.0) {
    DriveInput::keyboard = {};
    DriveInput::keyboard.throttle = 1.0f;
    for (int f = 0; f < give_up * 60.0; ++f) {
      frames(1);
      if (controller(bus).current_speed() >= kmh) {
        DriveInput::keyboard = {};
        return (f + 1) / 60.0;
      }
    }
    DriveInput::keyboard = {};
    return -1.0;
  }
};

TEST_F(DrivingTest, ScenesReachEveryClassAndFieldByName) {
  const auto& reg = engine::ClassRegistry::instance();
  const std::pair<const char*, std::vector<const char*>> table[] = {
      {"VehicleController",
       {"top_speed", "engine_force", "brake_force", "reverse_speed", "max_steer", "wheelbase", "track",
        "wheel_radius", "suspension", "ride_height", "grip"}},
      {"CameraRig", {"distance", "height", "look_ahead", "look_height", "sight", "stiffness", "clearance"}},
      {"DriveButton", {"action", "held"}},
      {"DriveControls", {}},
      {"TiltFallback", {"buttons", "hint"}},
  };
  for (const auto& [cls, fields] : table) {
    const engine::ClassInfo* info = reg.find(std::string(cls));
    ASSERT_NE(info, nullptr) << cls;
    for (const char* f : fields) EXPECT_NE(info->field(f), nullptr) << cls << "." << f;
  }
}

TEST_F(DrivingTest, BusSettlesLevelOnItsSpringsAtRideHeight) {
  auto& bus = make_bus();
  bus.set_local_position({0.0f, 0.3f, 0.0f});  // dropped from a little above its rest
  seconds(3.0);
  EXPECT_TRUE(controller(bus).grounded());
  EXPECT_NEAR(bus.position().y, 0.0f, 0.05f);
  EXPECT_GT(glm::dot(bus.rotation() * glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)), 0.999f);
  EXPECT_NEAR(controller(bus).current_speed(), 0.0f, 0.1f);
  EXPECT_LT(glm::length(glm::vec2(bus.position().x, bus.position().z)), 0.05f);  // no creep with no input
}

TEST_F(DrivingTest, ThrottleSpeedsUpToTopSpeedAndNoFurther) {
  auto& bus = make_bus();
  seconds(1.0);
  auto& vc = controller(bus);
  DriveInput::keyboard.throttle = 1.0f;
  float fastest = 0.0f;
  for (int f = 0; f < 35 * 60; ++f) {
    frames(1);
    fastest = std::max(fastest, vc.current_speed());
  }
  EXPECT_GT(fastest, vc.top_speed - 2.0f);
  EXPECT_LT(fastest, vc.top_speed + 1.0f);
  EXPECT_GT(glm::dot(forward(bus), glm::vec3(0.0f, 0.0f, 1.0f)), 0.999f);  // straight on with no steering
  EXPECT_NEAR(bus.position().x, 0.0f, 0.5f);

  // A lowered limit while the pedal is down brings the bus down to it.
  vc.top_speed = 40.0f;
  seconds(15.0);
  EXPECT_NEAR(vc.current_speed(), 40.0f, 1.5f);
}

TEST_F(DrivingTest, DragSixStopsTheBusWhileNoDragCoasts) {
  auto& bus = make_bus();
  seconds(1.0);
  ASSERT_GT(speed_up_to(bus, 50.0f), 0.0);
  auto& rb = *bus.get<engine::RigidBody>();
  seconds(1.5);
  EXPECT_GT(controller(bus).current_speed(), 40.0f);  // coasting in gear slows only a few km/h a second
  rb.set_drag(6.0f);
  seconds(1.5);
  EXPECT_LT(std::fabs(controller(bus).current_speed()), 1.0f);
  rb.set_drag(0.0f);
  seconds(2.0);
  EXPECT_LT(std::fabs(controller(bus).current_speed()), 0.5f);  // and it stays stopped
}

TEST_F(DrivingTest, BrakeStopsThenReversesUpToReverseSpeed) {
  auto& bus = make_bus();
  seconds(1.0);
  ASSERT_GT(speed_up_to(bus, 50.0f), 0.0);
  auto& vc = controller(bus);
  const float from = bus.position().z;
  DriveInput::keyboard.brake = 1.0f;
  int f = 0;
  while (vc.current_speed() > 0.5f && f < 60 * 30) {
    frames(1);
    ++f;
  }
  ASSERT_LT(f, 60 * 30) << "never stopped";
  const float stopping = bus.position().z - from;
  EXPECT_GT(stopping, 20.0f);  // brakes, not a wall
  EXPECT_LT(stopping, 80.0f);
  float slowest = 0.0f;
  for (int i = 0; i < 60 * 20; ++i) {
    frames(1);
    slowest = std::min(slowest, vc.current_speed());
  }
  EXPECT_LT(slowest, -vc.reverse_speed + 2.0f);
  EXPECT_GT(slowest, -vc.reverse_speed - 1.0f);
  EXPECT_LT(bus.position().z, from + stopping - 5.0f);  // it really went backwards
}

// Right is local +x: a positive turn about the up axis swings the heading towards it.
class SteeringTest : public DrivingTest, public ::testing::WithParamInterface<float> {};

TEST_P(SteeringTest, TurnsTheWayAskedAndStaysOnItsWheels) {
  const float steer = GetParam();
  auto& bus = make_bus();
  seconds(1.0);
  ASSERT_GT(speed_up_to(bus, 30.0f), 0.0);
  DriveInput::keyboard.throttle = 0.3f;
  DriveInput::keyboard.steer = steer;
  seconds(2.0);
  EXPECT_GT(forward(bus).x * steer, 0.3f);
  EXPECT_GT(bus.position().x * steer, 1.0f);
  EXPECT_GT(controller(bus).steer_angle() * steer, 5.0f);
  EXPECT_GT(bus.position().y, -0.2f);
  EXPECT_GT(glm::dot(bus.rotation() * glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)), 0.98f);
}

INSTANTIATE_TEST_SUITE_P(RightAndLeft, SteeringTest, ::testing::Values(1.0f, -1.0f));

TEST_F(DrivingTest, OnlyThePlayersBusObeysTheInput) {
  auto& player = make_bus();
  auto& other = make_bus("Untagged");
  other.set_local_position({10.0f, other.local_position().y, other.local_position().z});
  seconds(1.0);
  const glm::vec3 player_from = player.position(), other_from = other.position();
  DriveInput::keyboard.throttle = 1.0f;
  seconds(3.0);
  EXPECT_GT(controller(player).current_speed(), 10.0f);
  EXPECT_GT(glm::dot(player.position() - player_from, forward(player)), 5.0f) << "the player's bus did not drive off";
  EXPECT_NEAR(controller(other).current_speed(), 0.0f, 0.5f);
  EXPECT_LT(glm::length(other.position() - other_from), 0.1f);
}

TEST_F(DrivingTest, InputSumsKeyboardTiltAndHeldLiveButtons) {
  auto& controls = scene().create_object("allconttrol");
  add<driving::DriveControls>(controls);
  auto& panel = scene().create_object("Buttons", &controls);
  auto button = [&](const char* action, bool held) -> driving::DriveButton& {
    auto& o = scene().create_object(action, &panel);
    auto& b = add<driving::DriveButton>(o);
    b.action = action;
    b.held = held;
    return b;
  };
  auto& gas = button("gas", true);
  button("left", true);
  button("right", true);
  frames(1);
  DriveInput in = driving::gather_input();
  EXPECT_EQ(in.throttle, 1.0f);
  EXPECT_EQ(in.steer, 0.0f);  // both ways at once cancel
  DriveInput::keyboard.throttle = 1.0f;
  DriveInput::keyboard.steer = 1.0f;
  in = driving::gather_input();
  EXPECT_EQ(in.throttle, 1.0f);  // clamped
  EXPECT_EQ(in.steer, 1.0f);

  DriveInput::keyboard = {};
  DriveInput::tilt.steer = -0.5f;
  EXPECT_EQ(driving::gather_input().steer, 0.0f) << "tilt counts only in the tilt scheme";
  driving::Settings::control_scheme = 1;
  EXPECT_EQ(driving::gather_input().steer, -0.5f);

  // Switching the controls off lets go of every button.
  panel.set_active(false);
  EXPECT_FALSE(gas.held);
  gas.held = true;  // even a stale flag on an off button is not input
  in = driving::gather_input();
  EXPECT_EQ(in.throttle, 0.0f);

  // While a staged scene has the controls off, not even the keyboard drives.
  DriveInput::keyboard.throttle = 1.0f;
  EXPECT_EQ(driving::gather_input().throttle, 1.0f);
  controls.set_active(false);
  EXPECT_EQ(driving::gather_input().throttle, 0.0f);
}

TEST_F(DrivingTest, AHeldButtonCountsOnlyWhereTheControlsReachIt) {
  auto& controls = scene().create_object("allconttrol");
  add<driving::DriveControls>(controls);
  auto& panel = scene().create_object("Wheel", &scene().create_object("Panel", &controls));
  auto& wheel = add<driving::DriveButton>(panel);
  wheel.action = "steer";
  wheel.value = 0.3f;
  auto& on_controls = add<driving::DriveButton>(controls);
  auto& elsewhere = add<driving::DriveButton>(scene().create_object("Elsewhere"));
  auto& second = add<driving::DriveButton>(panel);  // the object's second button: the walk takes its first
  for (auto* b : {&on_controls, &elsewhere, &second}) b->action = "gas";
  frames(1);
  struct Case {
    driving::DriveButton* held;
    float steer, throttle;
  };
  for (const Case& c : {Case{&wheel, 0.3f, 0.0f}, Case{&on_controls, 0.0f, 0.0f}, Case{&elsewhere, 0.0f, 0.0f},
                        Case{&second, 0.0f, 0.0f}}) {
    for (auto* b : {&wheel, &on_controls, &elsewhere, &second}) b->held = b == c.held;
    const DriveInput in = driving::gather_input();
    EXPECT_FLOAT_EQ(in.steer, c.steer) << c.held->object().name();
    EXPECT_FLOAT_EQ(in.throttle, c.throttle) << c.held->object().name();
  }
  panel.parent()->set_active(false);
  wheel.held = true;  // a stale flag under an off parent
  EXPECT_EQ(driving::gather_input().steer, 0.0f);
  panel.parent()->set_active(true);
  wheel.set_enabled(false);
  wheel.held = true;  // and on a switched-off button
  EXPECT_EQ(driving::gather_input().steer, 0.0f);
}

TEST_F(DrivingTest, ControlsShowOnlyTheChosenSchemesChild) {
  auto& controls = scene().create_object("allconttrol");
  for (const char* name : {"Buttons", "Tilt", "Wheel", "Joystick", "Pause"})
    scene().create_object(name, &controls);
  controls.child(0).init_active(false);
  add<driving::DriveControls>(controls);
  auto& single = scene().create_object("OneSet");
  scene().create_object("Buttons", &single);
  add<driving::DriveControls>(single);

  for (int scheme : {2, 0, 3}) {
    driving::Settings::control_scheme = scheme;
    frames(1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(controls.child(k).active_self(), k == scheme) << scheme << ":" << k;
    EXPECT_TRUE(controls.child(4).active_self()) << "a child past the schemes is left alone";
    EXPECT_TRUE(single.child(0).active_self());
  }
}

TEST_F(DrivingTest, TiltSchemeShowsSteerButtonsWhileTheSensorIsSilent) {
  // The tilt scheme's controls as the gameplay canvas has them: gas, the fallback's own steer
  // buttons, off until the fallback shows them, and the hint to tilt.
  auto& controls = scene().create_object("allconttrol");
  scene().create_object("Buttons", &controls);
  auto& tilt = scene().create_object("Tilt", &controls);
  auto& steer = scene().create_object("Steer", &tilt);
  steer.init_active(false);
  auto& hint = scene().create_object("Hint", &tilt);
  auto button = [&](engine::GameObject& parent, const char* action) -> driving::DriveButton& {
    auto& b = add<driving::DriveButton>(scene().create_object(action, &parent));
    b.action = action;
    return b;
  };
  auto& gas = button(tilt, "gas");
  auto& right = button(steer, "right");
  add<driving::DriveControls>(controls);
  auto& fallback = add<driving::TiltFallback>(tilt);
  fallback.buttons = &steer;
  fallback.hint = &hint;
  driving::Settings::control_scheme = 1;

  // No sensor (the desktop, a refused prompt): the buttons show beside the scheme's own and steer.
  frames(1);
  EXPECT_TRUE(tilt.active_self());
  EXPECT_TRUE(steer.active_self());
  EXPECT_TRUE(gas.object().active_self()) << "the scheme's own controls stay";
  EXPECT_FALSE(hint.active_self()) << "no hint to tilt beside the buttons";
  right.held = true;
  gas.held = true;
  EXPECT_EQ(driving::gather_input().steer, 1.0f);

  // Readings come: the buttons go (letting go of the held one) and the tilt steers.
  for (int i = 0; i < 3; ++i) {
    driving::TiltSensor::reading(-0.4f);
    frames(1);
  }
  EXPECT_FALSE(steer.active_self());
  EXPECT_TRUE(hint.active_self());
  EXPECT_FALSE(right.held);
  DriveInput in = driving::gather_input();
  EXPECT_FLOAT_EQ(in.steer, -0.4f);
  EXPECT_EQ(in.throttle, 1.0f);

  // The sensor goes quiet for over a second: the buttons are back and its last reading no longer steers.
  seconds(0.9);
  EXPECT_FALSE(steer.active_self());
  seconds(0.2);
  EXPECT_TRUE(steer.active_self());
  EXPECT_FALSE(hint.active_self());
  EXPECT_EQ(driving::gather_input().steer, 0.0f);
}

TEST_F(DrivingTest, CoastingInGearSlowsAFewKmhASecondAndThenHolds) {
  auto& bus = make_bus();
  seconds(1.0);
  ASSERT_GT(speed_up_to(bus, 50.0f), 0.0);
  const float was = controller(bus).current_speed();
  seconds(2.0);
  const float per_second = (was - controller(bus).current_speed()) / 2.0f;
  EXPECT_GT(per_second, 2.0f);
  EXPECT_LT(per_second, 6.0f);
  seconds(20.0);
  EXPECT_LT(std::fabs(controller(bus).current_speed()), 0.5f) << "it stops and does not roll back";
}

TEST_F(DrivingTest, SteeringKeysRampInThroughTheBusAndCentreBack) {
  auto& bus = make_bus();
  seconds(1.0);
  auto& vc = controller(bus);
  driving::DriveKeys::held.right = true;
  frames(6);  // a tap
  const float tap = vc.steer_angle();
  seconds(1.0);
  const float held = vc.steer_angle();
  EXPECT_GT(tap, 0.0f);
  EXPECT_LT(tap, held * 0.5f) << "a tap turns the wheels a little, a held key all the way";
  EXPECT_NEAR(held, vc.steer_limit(0.0f), 1.0f);
  driving::DriveKeys::held.right = false;
  seconds(1.0);
  EXPECT_LT(std::fabs(vc.steer_angle()), 1.0f) << "let go, the wheels come straight";
}

// What lights a drive button besides a finger: its key, or the gamepad's trigger or stick.
TEST_F(DrivingTest, DriveButtonsLightWhileTheirKeyOrThePadAsksForThem) {
  auto& panel = scene().create_object("Buttons");
  std::vector<driving::DriveButton*> buttons;
  for (const char* action : {"gas", "brake", "left", "right", "steer"}) {
    buttons.push_back(&add<driving::DriveButton>(scene().create_object(action, &panel)));
    buttons.back()->action = action;
  }
  struct Case {
    const char* what;
    driving::DriveKeys keys;
    DriveInput pad;
    const char* lit;  // the first letters of the lit buttons' actions
  };
  const Case cases[] = {
      {"nothing", {}, {}, ""},
      {"up key", {.gas = true}, {}, "g"},
      {"down key", {.brake = true}, {}, "b"},
      {"left key", {.left = true}, {}, "l"},
      {"right key", {.right = true}, {}, "r"},
      {"gas and right keys", {.gas = true, .right = true}, {}, "gr"},
      {"right trigger", {}, {.throttle = 0.4f}, "g"},
      {"left trigger", {}, {.brake = 0.4f}, "b"},
      {"stick left", {}, {.steer = -0.3f}, "l"},
      {"stick right", {}, {.steer = 0.3f}, "r"},
  };
  for (const Case& c : cases) {
    driving::DriveKeys::held = c.keys;
    DriveInput::keyboard = c.pad;
    std::string lit;
    for (const auto* b : buttons)
      if (driving::drive_lit(*b)) lit += b->action[0];
    EXPECT_EQ(lit, c.lit) << c.what;
  }
  driving::DriveKeys::held = {};
  DriveInput::keyboard = {};
  buttons[1]->held = true;
  EXPECT_TRUE(driving::drive_lit(*buttons[1])) << "a finger on it";
  buttons[4]->held = true;
  EXPECT_FALSE(driving::drive_lit(*buttons[4])) << "a wheel shows its turn instead";
}

// The wheel shows the keys as the bus applies them: ramping in, less lock at speed, centring back.
TEST_F(DrivingTest, ShownSteeringFollowsTheKeysAsTheBusAppliesThem) {
  auto& bus = make_bus();
  auto& vc = controller(bus);
  seconds(1.0);
  EXPECT_EQ(driving::shown_steer(), 0.0f);
  driving::DriveKeys::held.right = true;
  frames(6);
  const float tap = driving::shown_steer();
  EXPECT_GT(tap, 0.02f);
  EXPECT_LT(tap, 0.3f) << "a tap turns it a little";
  seconds(1.0);
  EXPECT_NEAR(driving::shown_steer(), 1.0f, 0.03f) << "held at a standstill, full lock";
  EXPECT_NEAR(driving::shown_steer() * vc.steer_limit(0.0f), vc.steer_angle(), 0.5f);
  driving::DriveKeys::held = {.left = true};
  seconds(1.5);
  EXPECT_NEAR(driving::shown_steer(), -1.0f, 0.03f);
  driving::DriveKeys::held = {};
  seconds(1.0);
  EXPECT_NEAR(driving::shown_steer(), 0.0f, 0.02f) << "let go, it comes back";

  // At speed the keys give only part of the lock the speed allows, and so does the wheel.
  ASSERT_GT(speed_up_to(bus, 50.0f), 0.0);
  driving::DriveKeys::held.right = true;
  seconds(1.0);
  const float keys_lock = driving::SteerRamp{}.lock(vc.current_speed());
  EXPECT_LT(keys_lock, 0.85f);
  EXPECT_NEAR(driving::shown_steer(), keys_lock, 0.05f);

  // The stick is shown where it holds, at once, without waiting for the wheels.
  driving::DriveKeys::held = {};
  seconds(1.0);
  DriveInput::keyboard.steer = -0.6f;
  EXPECT_FLOAT_EQ(driving::shown_steer(), -0.6f);
}

// The ramp alone, a step at a time: (keys, seconds held, speed) -> steering input.
TEST(SteerRampTest, RampsInCentresBackAndLocksLessAtSpeed) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> keys;  // direction held for seconds, in turn
    float kmh;
    float low, high;
  };
  const Case cases[] = {
      {"a tenth of a second is a fifth of the lock", {{1, 0.1f}}, 0.0f, 0.18f, 0.22f},
      {"held, full lock", {{1, 1.0f}}, 0.0f, 1.0f, 1.0f},
      {"left likewise", {{-1, 1.0f}}, 0.0f, -1.0f, -1.0f},
      {"let go, straight in a quarter second", {{1, 1.0f}, {0, 0.25f}}, 0.0f, 0.0f, 0.0f},
      {"swapping keys centres quickly, then ramps", {{1, 1.0f}, {-1, 0.4f}}, 0.0f, -0.35f, -0.28f},
      {"at 50 km/h less lock", {{1, 2.0f}}, 50.0f, 0.74f, 0.76f},
      {"at top speed half", {{1, 2.0f}}, 120.0f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    driving::SteerRamp ramp;
    float v = 0.0f;
    for (auto [dir, secs] : c.keys)
      for (int f = 0; f < static_cast<int>(std::lround(secs * 60.0f)); ++f) v = ramp.update(dir, 1.0f / 60.0f, c.kmh);
    EXPECT_GE(v, c.low - 1e-4f) << c.what;
    EXPECT_LE(v, c.high + 1e-4f) << c.what;
  }
}

TEST_F(DrivingTest, CameraButtonCyclesChaseFarAndTheDriversSeat) {
  auto& bus = make_bus();
  bus.set_local_position({0.0f, 0.0f, 50.0f});
  auto& rig_object = scene().create_object("drv_cam");
  add<engine::Camera>(rig_object);
  add<driving::CameraRig>(rig_object);
  auto& button = add<driving::CameraButton>(scene().create_object("CameraButton"));
  frames(2);
  const float chase = glm::distance(rig_object.position(), bus.position());
  button.next_view();
  frames(2);
  const float far = glm::distance(rig_object.position(), bus.position());
  EXPECT_GT(far, chase + 5.0f);
  button.next_view();
  frames(2);
  // The driver's seat: inside the front of the body box, looking ahead.
  const glm::vec3 local = glm::inverse(bus.rotation()) * (rig_object.position() - bus.position());
  EXPECT_LT(std::fabs(local.x), 1.25f);
  EXPECT_GT(local.z, 3.0f);
  EXPECT_LT(local.z, 5.5f);
  EXPECT_GT(local.y, 1.5f);
  EXPECT_GT(glm::dot(forward(rig_object), forward(bus)), 0.98f);
  button.next_view();
  frames(2);
  EXPECT_EQ(driving::CameraRig::view, driving::CameraRig::chase);
  EXPECT_NEAR(glm::distance(rig_object.position(), bus.position()), chase, 0.5f);
}

// A bus driven with the gas held into a wall: a glancing hit slides along it; a steep one stops
// it, and steering away with the gas still held walks the nose off the wall, so it never stays pinned.
TEST_F(DrivingTest, AWallHitGlancingSlidesAndSteeringAwayFreesTheBus) {
  struct Case {
    float angle;  // degrees between the bus's heading and the wall, nose towards it
    float steer;  // held after the first 4 s (left, away from the wall)
  };
  for (const Case c : {Case{15.0f, 0.0f}, Case{30.0f, 0.0f}, Case{50.0f, -1.0f}, Case{80.0f, -1.0f}}) {
    SCOPED_TRACE(c.angle);
    TearDown();
    SetUp();
    auto& bus = make_bus();
    auto& wall = scene().create_object("Wall");
    // Along +z, its face 7.5 m to the bus's right.
    wall.set_local_position({8.0f, 2.0f, 40.0f});
    add<engine::BoxCollider>(wall).size = {1.0f, 4.0f, 120.0f};
    bus.set_local_rotation(glm::angleAxis(glm::radians(c.angle), glm::vec3(0.0f, 1.0f, 0.0f)));
    seconds(0.5);
    DriveInput::keyboard.throttle = 1.0f;
    seconds(4.0);
    DriveInput::keyboard.steer = c.steer;
    seconds(5.0);
    const float kmh = controller(bus).current_speed();
    const glm::vec3 p = bus.position();
    DriveInput::keyboard = {};
    EXPECT_GT(kmh, 8.0f) << "on the move again, at " << p.x << " " << p.z;
    EXPECT_LT(p.x, 7.5f) << "on the near side of the wall";
  }
}

}  // namespace
