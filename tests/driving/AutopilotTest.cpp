// The autopilot driving a real bus on flat ground: the points in order, slower in a sharp turn,
// a stop at the last point without creeping back, and nothing asked of an idle autopilot.
#include "driving/Autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "../engine/EngineFixture.h"
#include "engine/physics/Physics.h"

namespace {

using driving::Autopilot;
using driving::DriveInput;

class AutopilotTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DriveInput::keyboard = {};
    for (int x = -2; x < 2; ++x)
      for (int z = -1; z < 3; ++z) {
        auto& tile = scene().create_object("Ground");
        tile.set_local_position({x * 100.0f + 50.0f, -0.5f, z * 100.0f + 50.0f});
        add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
      }
    bus_ = &scene().create_object("Bus");
    bus_->tag = "Player";
    add<engine::RigidBody>(*bus_).mass = 8000.0f;
    auto& box = add<engine::BoxCollider>(*bus_);
    box.size = {2.5f, 2.35f, 10.0f};
    box.center = {0.0f, 1.725f, 0.0f};
    auto& vc = add<driving::VehicleController>(*bus_);
    vc.wheelbase = 5.6f;
    vc.max_steer = 34.0f;
    frames(30);  // settle on the springs
  }
  void TearDown() override {
    DriveInput::keyboard = {};
    EngineTest::TearDown();
  }

  float speed() const { return bus_->get<driving::VehicleController>()->current_speed(); }
  glm::vec3 flat_position() const { return {bus_->position().x, 0.0f, bus_->position().z}; }

  // One frame with the autopilot's hands on the keys, as the scenario runner does it.
  DriveInput step() {
    const auto& vc = *bus_->get<driving::VehicleController>();
    driving::BusState s;
    s.position = bus_->position();
    s.forward = bus_->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    s.speed = vc.current_speed();
    s.wheelbase = vc.wheelbase;
    s.steer_limit = vc.steer_limit(std::fabs(s.speed) / 3.6f);
    DriveInput::keyboard = pilot_.drive(s);
    frames(1);
    return DriveInput::keyboard;
  }

  engine::GameObject* bus_ = nullptr;
  Autopilot pilot_;
};

TEST_F(AutopilotTest, DrivesThroughThePointsInOrderAndStopsAtTheLast) {
  // 80 m ahead, a right angle to the right, then 150 m on: the corner given as one point.
  const glm::vec3 points[] = {{0, 0, 80}, {150, 0, 80}};
  pilot_.add(points[0], 50);
  pilot_.add(points[1], 50);
  float closest[2] = {1e9f, 1e9f};
  float top = 0.0f, at_corner = 1e9f;
  for (int frame = 0; frame < 60 * 60 && !pilot_.arrived(); ++frame) {
    step();
    for (std::size_t k = 0; k < 2; ++k)
      closest[k] = std::min(closest[k], glm::length(flat_position() - points[k]));
    top = std::max(top, speed());
    if (glm::length(flat_position() - points[0]) < 6.0f) at_corner = std::min(at_corner, speed());
  }
  ASSERT_TRUE(pilot_.arrived()) << "still " << pilot_.remaining() << " points to go";
  EXPECT_LT(closest[0], 6.0f);  // a corner is cut a little, never missed
  EXPECT_LT(closest[1], pilot_.reach);
  EXPECT_GT(top, 40.0f);
  EXPECT_LE(top, 52.0f);
  EXPECT_LT(at_corner, 22.0f);  // slowed for the right angle

  // It brakes to a standstill near the last point and stays there: no creeping, no reversing.
  for (int i = 0; i < 5 * 60; ++i) step();
  EXPECT_NEAR(speed(), 0.0f, 0.2f);
  EXPECT_LT(glm::length(flat_position() - points[1]), 5.0f);
  const glm::vec3 stopped = flat_position();
  for (int i = 0; i < 3 * 60; ++i) {
    const DriveInput in = step();
    EXPECT_EQ(in.brake, 0.0f);
    EXPECT_EQ(in.throttle, 0.0f);
  }
  EXPECT_LT(glm::length(flat_position() - stopped), 0.05f);
}

TEST_F(AutopilotTest, IdleAutopilotAsksNothingAndPointsAddedLaterStartFromTheBus) {
  EXPECT_TRUE(pilot_.arrived());
  const DriveInput idle = step();
  EXPECT_EQ(idle.throttle, 0.0f);
  EXPECT_EQ(idle.brake, 0.0f);
  EXPECT_EQ(idle.steer, 0.0f);

  // A point off to the left: it steers left and goes.
  pilot_.add({-20, 0, 40}, 30);
  const DriveInput go = step();
  EXPECT_GT(go.throttle, 0.0f);
  EXPECT_LT(go.steer, 0.0f);
  for (int i = 0; i < 30 * 60 && !pilot_.arrived(); ++i) step();
  EXPECT_TRUE(pilot_.arrived());
  EXPECT_LT(glm::length(flat_position() - glm::vec3(-20, 0, 40)), pilot_.reach);
  EXPECT_LT(bus_->position().x, -15.0f);
}

}  // namespace
