// The scene props: checkpoint gates, traffic cars held still near the bus, crash sounds and the two
// texture scrollers, each on a small scene made in code.
#include <gtest/gtest.h>

#include <set>

#include "../../engine/EngineFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Render.h"
#include "game/props/CarWheels.h"
#include "game/props/Checkpoint.h"
#include "game/props/ScrollTextures.h"
#include "game/props/ScrollUV.h"
#include "game/props/Sound_Collision.h"

namespace {

using engine::Contact;
using engine::GameObject;

class PropsTest : public EngineTest {
 protected:
  GameObject& make(const std::string& name, const std::string& tag = "") {
    auto& o = scene().create_object(name);
    o.tag = tag;
    return o;
  }
  // Runs the scene at 60 frames to the second. Adding 0.5 rounds to the nearest frame, so 1.9 s is
  // 114 frames even if the product falls just short of 114.
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
};

// Only the object tagged "Player" sets the gate off; the traffic car's contact must leave marker
// and message as they were. The gate still stands at 1.9 s and is gone by 2.1 s, which brackets
// the two second wait.
TEST_F(PropsTest, CheckpointShowsItsMessageHidesItsMarkerAndGoesTwoSecondsAfterTheBus) {
  auto& gate = make("Gate");
  auto& marker = scene().create_object("Marker", &gate);
  auto& passed = scene().create_object("Passed", &gate);
  passed.set_active(false);
  auto& cp = add<Checkpoint>(gate);
  cp.checkpoint = &marker;
  cp.str = &passed;
  auto& bus = make("Bus", "Player");
  auto& car = make("Car", "Traffic");
  frames(1);

  engine::deliver_contact(car, gate, Contact::trigger_enter);
  EXPECT_TRUE(marker.is_live());
  EXPECT_FALSE(passed.active_self());

  engine::deliver_contact(bus, gate, Contact::trigger_enter);
  EXPECT_TRUE(passed.active_self());
  EXPECT_FALSE(marker.active_self());
  seconds(1.9);
  EXPECT_TRUE(gate.is_live());
  seconds(0.2);
  // Looked up by path because the gate may no longer exist, so the reference to it must not be
  // used after the wait.
  EXPECT_EQ(scene().find_path("Gate"), nullptr);
}

// A car with one wheel and one tyre, plus a bus tagged "Player". SetUp runs no frame, so a test
// can still change the fields before the components first run.
class CarWheelsTest : public PropsTest {
 protected:
  void SetUp() override {
    PropsTest::SetUp();
    car_ = &make("Car");
    body_ = &add<engine::RigidBody>(*car_);
    // Without this the car would fall while frames run, and the tests need it to stay where they
    // put it.
    body_->use_gravity = false;
    add<engine::BoxCollider>(*car_);
    wheel_ = &scene().create_object("Wheel", car_);
    wheel_->set_local_position({0.9f, 0.4f, 1.4f});
    // The tyre is made outside the car, so it cannot be carried along by a parent and has to be
    // placed by the component.
    tyre_ = &make("Tyre");
    wheels_ = &add<CarWheels>(*car_);
    // Wheels and tyres are matched by their place in the two lists, so both need an entry at the
    // same index.
    wheels_->WheelColliders.items().emplace_back(wheel_);
    wheels_->tireMeshes.items().emplace_back(tyre_);
    bus_ = &make("Bus", "Player");
  }
  GameObject* car_ = nullptr;
  GameObject* wheel_ = nullptr;
  GameObject* tyre_ = nullptr;
  GameObject* bus_ = nullptr;
  engine::RigidBody* body_ = nullptr;
  CarWheels* wheels_ = nullptr;
};

// The flag is off on the fixture's car, so its own 0.2 survives although an offset of 0.7 is set.
// The second body has the flag on and takes the offset.
TEST_F(CarWheelsTest, CentreOfMassIsReplacedOnlyWhenAsked) {
  body_->center_of_mass = {0.0f, 0.2f, 0.0f};
  wheels_->centerOfMassOffset = {0.0f, 0.7f, 0.1f};
  frames(1);
  EXPECT_FLOAT_EQ(body_->center_of_mass.y, 0.2f);

  auto& other = make("Other");
  auto& rb = add<engine::RigidBody>(other);
  rb.use_gravity = false;
  auto& cw = add<CarWheels>(other);
  cw.useCustomCenterOfMass = true;
  cw.centerOfMassOffset = {0.0f, 0.7f, 0.1f};
  frames(1);
  EXPECT_FLOAT_EQ(rb.center_of_mass.y, 0.7f);
  EXPECT_FLOAT_EQ(rb.center_of_mass.z, 0.1f);
}

TEST_F(CarWheelsTest, TyresFollowTheirWheelsEveryFrame) {
  frames(1);
  EXPECT_NEAR(glm::length(tyre_->position() - wheel_->position()), 0.0f, 1e-4f);
  wheel_->set_local_position({-0.9f, 0.3f, -1.4f});
  wheel_->set_local_rotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)));
  frames(1);
  EXPECT_NEAR(glm::length(tyre_->position() - wheel_->position()), 0.0f, 1e-4f);
  // A quaternion and its negative are the same rotation, so equal rotations give a dot product of
  // 1 or -1; hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(tyre_->rotation(), wheel_->rotation())), 1.0f, 1e-4f);
  // The car moved by code carries the wheel; the tyre, outside the car, follows.
  car_->set_position({5.0f, 0.0f, 2.0f});
  frames(1);
  EXPECT_NEAR(glm::length(tyre_->position() - wheel_->position()), 0.0f, 1e-4f);
  // Tyres in a group of their own under the car: the group moved, the tyre goes back on its wheel.
  GameObject& group = scene().create_object("Tyres", car_);
  // From here on the tyre has a moving parent, so copying the wheel's local position would put it
  // in the wrong place. The match must hold in world space, also after the group rises 2 m and the
  // car turns 90 degrees.
  tyre_->set_parent(&group);
  frames(1);
  group.set_local_position({0.0f, 2.0f, 0.0f});
  frames(1);
  EXPECT_NEAR(glm::length(tyre_->position() - wheel_->position()), 0.0f, 1e-4f);
  car_->set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  frames(1);
  EXPECT_NEAR(glm::length(tyre_->position() - wheel_->position()), 0.0f, 1e-4f);
}

// Traffic neither holds the car nor frees it: the van's exit starts no wait, so the car is still
// held 5 s later, longer than the four second delay.
TEST_F(CarWheelsTest, HeldStillWhileTheBusIsNearAndForFourSecondsAfterEachExit) {
  auto& van = make("Van", "Traffic");
  frames(1);
  engine::deliver_contact(van, *car_, Contact::trigger_enter);
  EXPECT_FALSE(body_->kinematic());

  engine::deliver_contact(*bus_, *car_, Contact::trigger_enter);
  EXPECT_TRUE(body_->kinematic());
  engine::deliver_contact(van, *car_, Contact::trigger_exit);
  seconds(5);
  EXPECT_TRUE(body_->kinematic());

  // The bus leaves, comes back 1 s later and stays: the first exit's wait still releases the car.
  engine::deliver_contact(*bus_, *car_, Contact::trigger_exit);
  seconds(1);
  engine::deliver_contact(*bus_, *car_, Contact::trigger_enter);
  // This makes 3.9 s since the bus's exit, so the car is still held. The next 0.2 s reaches 4.1 s
  // and frees it, although the bus has come back in: a new entry does not cancel a running wait.
  seconds(2.9);
  EXPECT_TRUE(body_->kinematic());
  seconds(0.2);
  EXPECT_FALSE(body_->kinematic());
}

TEST_F(PropsTest, CollisionsPlayTheFirstFourSoundsAtRandom) {
  auto& barrier = make("Barrier");
  std::vector<engine::AudioSource*> sources;
  auto& sc = add<Sound_Collision>(barrier);
  // Five sounds are given so that the last one can show that entries after the fourth are left
  // out.
  for (int i = 0; i < 5; ++i) {
    auto& s = scene().create_object("Crash" + std::to_string(i), &barrier);
    sources.push_back(&add<engine::AudioSource>(s));
    engine::CompRef<engine::AudioSource> ref;
    ref = &s;
    sc.Sound.items().push_back(ref);
  }
  auto& bus = make("Bus", "Player");
  frames(1);
  // With 200 hits over four sounds, about 50 each are expected, so more than 20 is a loose bound
  // that random choice will practically always meet. The total of 200 shows that each hit plays
  // one sound.
  for (int i = 0; i < 200; ++i) engine::deliver_contact(bus, barrier, Contact::collision_enter);
  int total = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(sources[static_cast<std::size_t>(i)]->played, 20) << i;
    total += sources[static_cast<std::size_t>(i)]->played;
  }
  EXPECT_EQ(total, 200);
  EXPECT_EQ(sources[4]->played, 0);
}

// Ten seconds of game time move the texture by 5 on both axes, half a unit a second. The pond uses
// the same material name but has no scroller, so its offset must stay at zero.
TEST_F(PropsTest, ScrollUvFollowsTheGameClockOnItsOwnMaterial) {
  engine::Material water;
  water.name = "Water";
  scene().materials["Water"] = water;
  auto& river = make("River");
  auto& r = add<engine::Renderer>(river);
  r.material.name = "Water";
  add<ScrollUV>(river);
  auto& pond = make("Pond");
  auto& still = add<engine::Renderer>(pond);
  still.material.name = "Water";
  seconds(10);
  EXPECT_NEAR(eng().clock.scaled, 10.0, 1e-6);
  EXPECT_NEAR(r.texture_offset.x, 5.0f, 1e-3f);
  EXPECT_NEAR(r.texture_offset.y, 5.0f, 1e-3f);
  EXPECT_EQ(still.texture_offset, glm::vec2(0.0f));
}

// A speed of 2 gives 2 x 0.1 = 0.2 after one second, on x only.
TEST_F(PropsTest, ScrollTexturesMovesATenthOfItsSpeedPerSecondAndOnlySideways) {
  auto& board = make("Board");
  auto& r = add<engine::Renderer>(board);
  auto& st = add<ScrollTextures>(board);
  st.scrollSpeed = 2.0f;
  seconds(1);
  EXPECT_NEAR(st.offset, 0.2f, 1e-4f);
  EXPECT_FLOAT_EQ(r.texture_offset.x, st.offset);
  EXPECT_FLOAT_EQ(r.texture_offset.y, 0.0f);
  // Scaled time now stands still, so another 60 frames must add nothing to the offset.
  engine::set_time_scale(0);
  seconds(1);
  EXPECT_NEAR(st.offset, 0.2f, 1e-4f);
}

}  // namespace
