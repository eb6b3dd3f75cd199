// The bus against what a street puts beside it: walls it must slide along and steer off, kerbs it
// must climb at walking pace, and the pavement between a kerb and a wall, which must not hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "GarageBusTest.h"
#include "driving/Driving.h"
#include "engine/physics/Physics.h"

namespace {

using driving::DriveInput;

class BusContactsTest : public GarageBusTest {
 protected:
  void SetUp() override {
    GarageBusTest::SetUp();
    DriveInput::keyboard = {};
    driving::DriveKeys::held = {};
    lay_ground({-200.0f, -200.0f}, {200.0f, 400.0f});
  }
  void TearDown() override {
    DriveInput::keyboard = {};
    GarageBusTest::TearDown();
  }

  engine::GameObject& make_bus(float heading_degrees, glm::vec3 at = glm::vec3(0.0f)) {
    return make_garage_bus(at, heading_degrees);
  }
  // A solid box standing along +z, from `x0` to `x1` across and `top` high.
  void make_strip(float x0, float x1, float top, float z0 = -100.0f, float z1 = 300.0f) {
    auto& s = scene().create_object("Strip");
    s.set_local_position({(x0 + x1) * 0.5f, top * 0.5f, (z0 + z1) * 0.5f});
    add<engine::BoxCollider>(s).size = {x1 - x0, top, z1 - z0};
  }
  static float kmh(engine::GameObject& bus) { return bus.get<driving::VehicleController>()->current_speed(); }
  static bool touching(engine::GameObject& bus) {
    const glm::vec3 p = bus.get<engine::RigidBody>()->contact_push();
    return glm::dot(p, p) > 0.5f;
  }
  // The body box's corner furthest towards +x.
  static float right_edge(engine::GameObject& bus) {
    float most = -1e9f;
    for (float sx : {-1.25f, 1.25f})
      for (float sz : {-5.0f, 5.0f}) most = std::max(most, (bus.position() + bus.rotation() * glm::vec3(sx, 0, sz)).x);
    return most;
  }
  // One frame holding about `target` km/h, steering `steer`.
  void hold_speed(engine::GameObject& bus, float target, float steer) {
    DriveInput::keyboard = {};
    DriveInput::keyboard.throttle = std::clamp((target - kmh(bus)) / 3.0f, 0.0f, 1.0f);
    DriveInput::keyboard.steer = steer;
    frames(1);
  }
};

TEST_F(BusContactsTest, AWallHitSlidesAlongAndSteeringAwayFreesTheBusWithinTwoSeconds) {
  struct Case {
    float angle, kmh;
    bool steer_away;  // else gas alone: the bus must slide on along the wall
  };
  const Case cases[] = {{10, 10, true}, {20, 20, true}, {30, 30, true}, {30, 10, true}, {10, 30, true},
                        {10, 10, false}, {20, 20, false}, {30, 30, false}, {30, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees at " << c.kmh << " km/h, " << (c.steer_away ? "steering away" : "gas alone"));
    TearDown();
    SetUp();
    // The wall's face along +z, about 25 m of the bus's way ahead of it.
    const float face = 25.0f * std::sin(glm::radians(c.angle)) + 3.0f;
    make_strip(face, face + 1.0f, 4.0f);
    auto& bus = make_bus(c.angle);
    frames(30);
    int f = 0;
    for (; f < 60 * 20 && !touching(bus); ++f) hold_speed(bus, c.kmh, 0.0f);
    ASSERT_TRUE(touching(bus)) << "never reached the wall";
    float slowest_late = 1e9f;
    for (int g = 0; g < 120; ++g) {
      DriveInput::keyboard = {};
      DriveInput::keyboard.throttle = 1.0f;
      DriveInput::keyboard.steer = c.steer_away ? -1.0f : 0.0f;
      frames(1);
      if (g >= 60) slowest_late = std::min(slowest_late, kmh(bus));
    }
    EXPECT_GT(slowest_late, 5.0f) << "held against the wall";
    if (c.steer_away) {
      EXPECT_FALSE(touching(bus)) << "still on the wall";
      EXPECT_LT(right_edge(bus), face - 0.05f);
      const glm::vec3 ahead = bus.rotation() * glm::vec3(0, 0, 1);
      EXPECT_LT(ahead.x, 0.05f) << "its nose still towards the wall";
    }
    EXPECT_LT(right_edge(bus), face + 0.2f) << "through the wall";
  }
}

TEST_F(BusContactsTest, KerbsAreClimbedAtWalkingPaceAndThePavementBesideAWallLetsTheBusOut) {
  // Road at the ground's height, a kerb 0.15 m high and 0.3 m wide, then a pavement 0.12 m high.
  struct Case {
    float angle;  // degrees towards the kerb
    bool wall;    // a building's wall 3 m beyond the kerb
  };
  for (const Case c : {Case{20, false}, Case{45, false}, Case{90, false}}) {
    SCOPED_TRACE(c.angle);
    TearDown();
    SetUp();
    make_strip(4.0f, 4.3f, 0.15f);
    make_strip(4.3f, 30.0f, 0.12f);
    // Its front wheels 4 m of its way short of the kerb; done once its rear wheels are up too.
    const float sin_a = std::sin(glm::radians(c.angle));
    auto& bus = make_bus(c.angle, glm::vec3(4.0f - (4.0f + 2.8f) * sin_a, 0.0f, -10.0f));
    const glm::vec3 heading = bus.rotation() * glm::vec3(0, 0, 1);
    const float seconds = ((4.0f + 5.6f + 1.0f) / sin_a) / (8.0f / 3.6f) + 3.0f;
    frames(30);
    float slowest = 1e9f;
    bool rolling = false;
    auto rear_x = [&] { return bus.position().x - heading.x * 2.8f; };
    for (int f = 0; f < 60 * seconds && rear_x() < 4.6f; ++f) {
      hold_speed(bus, 8.0f, 0.0f);
      if (kmh(bus) > 6.0f) rolling = true;
      if (rolling) slowest = std::min(slowest, kmh(bus));
    }
    EXPECT_GT(rear_x(), 4.6f) << "not up on the pavement";
    EXPECT_GT(slowest, 3.0f) << "the kerb held the bus";
  }

  // On the pavement, squeezed against the wall with its nose in, a bus steers off onto the road.
  for (float nose : {5.0f, 15.0f}) {
    SCOPED_TRACE(nose);
    TearDown();
    SetUp();
    make_strip(4.0f, 4.3f, 0.15f);
    make_strip(4.3f, 7.3f, 0.12f);
    make_strip(7.3f, 9.0f, 6.0f);  // the building
    auto& bus = make_bus(nose, glm::vec3(5.8f, 0.3f, 0.0f));
    frames(30);
    DriveInput::keyboard.throttle = 1.0f;
    frames(60);
    DriveInput::keyboard.steer = -1.0f;
    bool out = false;
    for (int f = 0; f < 60 * 4 && !out; ++f) {
      frames(1);
      out = bus.position().x < 1.5f;
    }
    EXPECT_TRUE(out) << "still at " << bus.position().x << " " << bus.position().z;
  }
}

}  // namespace

namespace {

// A player's held key through a town corner: the gas and a steering key held 3 s turn the bus
// through a corner (at walking pace a slow one, at 20 km/h about a right angle), not round on itself.
TEST_F(BusContactsTest, AHeldSteeringKeyTurnsThroughACornerNotRoundOnItself) {
  struct Case {
    float start, least, most;  // km/h; degrees turned
  };
  for (const Case c : {Case{8.0f, 25.0f, 100.0f}, Case{20.0f, 50.0f, 130.0f}}) {
    const float start = c.start;
    SCOPED_TRACE(start);
    TearDown();
    SetUp();
    auto& bus = make_bus(0.0f);
    frames(30);
    for (int f = 0; f < 60 * 10 && kmh(bus) < start; ++f) hold_speed(bus, start + 1.0f, 0.0f);
    DriveInput::keyboard = {};
    driving::DriveKeys::held = {};
    driving::DriveKeys::held.right = true;
    for (int f = 0; f < 180; ++f) {
      DriveInput::keyboard.throttle = kmh(bus) < start ? 1.0f : 0.0f;
      frames(1);
    }
    driving::DriveKeys::held = {};
    const glm::vec3 ahead = bus.rotation() * glm::vec3(0, 0, 1);
    const float turned = glm::degrees(std::atan2(ahead.x, ahead.z));
    EXPECT_GT(turned, c.least);
    EXPECT_LT(turned, c.most);
  }
}

}  // namespace
