// A car of the traffic on a straight street: it keeps its lane and its distance, stops behind a
// bus standing in its lane and then pulls round it, and holds back for a bus coming at it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "GarageBusTest.h"
#include "driving/Driving.h"
#include "driving/Street.h"
#include "driving/TrafficDriver.h"
#include "driving/TrafficSound.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"

namespace {

class TrafficDriverTest : public GarageBusTest {
 protected:
  void SetUp() override {
    GarageBusTest::SetUp();
    driving::DriveInput::keyboard = {};
    driving::DriveKeys::held = {};
    lay_ground({-50.0f, -100.0f}, {50.0f, 500.0f});
    auto& s = scene().create_object("Street");
    street_ = &add<driving::Street>(s);
    street_->points.items() = {glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 400.0f)};
    street_->width = 9.0f;
  }

  // The bus standing at `z`, `x` across, facing +z or, with `back`, -z.
  engine::GameObject& make_bus(float x, float z, bool back = false) {
    return make_garage_bus({x, 0.0f, z}, back ? 180.0f : 0.0f);
  }
  // A car of the traffic as its templates make one, driving +z in the right-hand lane from `z`.
  engine::GameObject& make_car(float z) {
    auto& car = scene().create_object("Car");
    car.set_local_position({street_->lane_offset(), 0.3f, z});
    auto& rb = add<engine::RigidBody>(car);
    rb.mass = 1200.0f;
    rb.center_of_mass = {0.0f, 0.5f, 0.0f};
    auto& box = add<engine::BoxCollider>(car);
    box.size = {1.9f, 1.4f, 4.3f};
    box.center = {0.0f, 0.95f, 0.0f};
    auto& vc = add<driving::VehicleController>(car);
    vc.engine_force = 3600.0f;
    vc.brake_force = 9000.0f;
    vc.reverse_speed = 8.0f;
    vc.max_steer = 35.0f;
    vc.wheelbase = 2.8f;
    vc.track = 1.7f;
    vc.wheel_radius = 0.38f;
    vc.suspension = 0.25f;
    add<driving::TrafficSound>(car);
    auto& d = add<driving::TrafficDriver>(car);
    d.street = &street_->object();
    d.way = 1;
    d.speed = 10.0f;
    return car;
  }
  static float kmh(engine::GameObject& o) { return o.get<driving::VehicleController>()->current_speed(); }
  void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }

  driving::Street* street_ = nullptr;
};

TEST_F(TrafficDriverTest, StopsBehindAStandingBusThenPullsRoundItAndBackIntoItsLane) {
  auto& bus = make_bus(street_->lane_offset(), 120.0f);
  auto& car = make_car(20.0f);
  seconds(8.0);
  EXPECT_GT(kmh(car), 25.0f) << "cruising in its lane";
  EXPECT_NEAR(car.position().x, street_->lane_offset(), 0.4f);
  // Up to the bus: it stops behind it, short of touching.
  float nearest = 1e9f;
  for (int f = 0; f < 60 * 10; ++f) {
    frames(1);
    nearest = std::min(nearest, bus.position().z - 5.0f - (car.position().z + 2.15f));
  }
  EXPECT_LT(std::fabs(kmh(car)), 1.0f) << "stood behind the bus";
  EXPECT_GT(nearest, 1.0f) << "too close to the bus's back";
  EXPECT_LT(nearest, 8.0f);
  // Held up behind the bus a while, it sounds its horn, once.
  const engine::GameObject* horn = car.find_child("Horn");
  ASSERT_NE(horn, nullptr);
  EXPECT_EQ(horn->get<engine::AudioSource>()->played, 1);
  // Its engine is heard near the bus and fades with distance.
  EXPECT_GT(car.find_child("Hum")->get<engine::AudioSource>()->volume, 0.0f);
  // A few seconds on, with the other lane clear, round it and back into its lane past it.
  bool crossed = false;
  for (int f = 0; f < 60 * 25 && car.position().z < bus.position().z + 30.0f; ++f) {
    frames(1);
    crossed = crossed || car.position().x < 0.0f;
  }
  EXPECT_TRUE(crossed) << "never pulled out";
  EXPECT_GT(car.position().z, bus.position().z + 30.0f) << "never got past";
  seconds(4.0);
  EXPECT_NEAR(car.position().x, street_->lane_offset(), 0.6f) << "not back in its lane";
}

TEST_F(TrafficDriverTest, HoldsBackForABusComingAtItInItsLane) {
  // The bus in the car's lane facing it (round road works): the car stops well short.
  auto& bus = make_bus(street_->lane_offset(), 150.0f, true);
  auto& car = make_car(20.0f);
  seconds(25.0);
  EXPECT_LT(std::fabs(kmh(car)), 1.0f);
  const float gap = bus.position().z - car.position().z;
  EXPECT_GT(gap, 20.0f) << "came too close to the bus";
  EXPECT_LT(gap, 60.0f);
}

}  // namespace
