// People on a street's pavements, on a small street made in code: what stops them, what they wait
// for at the kerb, what they step aside from, and how many the quality preset puts there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "../../driving/GarageBusTest.h"
#include "driving/Driving.h"
#include "driving/Street.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/props/StreetWalkers.h"
#include "game/props/Walker.h"

namespace {

using engine::GameObject;
using Doing = Walker::Doing;

// A straight street up +z from z = -100 to 300: 9 m of road, a kerb and 3 m of pavement each side,
// so a pavement's middle lies 6.3 m from the centre line and z = s - 100.
class WalkersTest : public GarageBusTest {
 protected:
  void SetUp() override {
    GarageBusTest::SetUp();
    driving::DriveInput::keyboard = {};
    for (int z = -1; z < 4; ++z) {
      auto& tile = scene().create_object("Ground");
      tile.set_local_position({0.0f, -0.5f, z * 100.0f + 50.0f});
      add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
    }
    street_ = &scene().create_object("Street");
    auto& st = add<driving::Street>(*street_);
    st.points.items() = {{0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 300.0f}};
  }
  void TearDown() override {
    driving::DriveInput::keyboard = {};
    GarageBusTest::TearDown();
  }

  Walker& make_walker(float at, int side, int way) {
    auto& o = scene().create_object("Walker");
    o.tag = "Walker";
    auto& box = add<engine::BoxCollider>(o);
    box.trigger = true;
    box.size = {0.5f, 1.7f, 0.5f};
    box.center = {0.0f, 0.85f, 0.0f};
    auto& w = add<Walker>(o);
    w.street = street_;
    w.at = at;
    w.side = side;
    w.way = way;
    return w;
  }
  // A box standing on the ground, axis-aligned, from x0 to x1 and z0 to z1.
  GameObject& make_wall(float x0, float x1, float z0, float z1) {
    auto& o = scene().create_object("Wall");
    o.set_local_position({(x0 + x1) * 0.5f, 1.0f, (z0 + z1) * 0.5f});
    add<engine::BoxCollider>(o).size = {x1 - x0, 2.0f, z1 - z0};
    return o;
  }
  // The garage's first bus, heading along +z.
  GameObject& make_bus(glm::vec3 at) { return make_garage_bus(at); }
  // A car of the traffic standing in a lane, held still.
  GameObject& make_car(glm::vec3 at) {
    auto& car = scene().create_object("Car");
    car.tag = "Car";
    car.set_local_position(at);
    add<engine::RigidBody>(car).set_kinematic(true);
    auto& box = add<engine::BoxCollider>(car);
    box.size = {1.9f, 1.4f, 4.3f};
    box.center = {0.0f, 0.95f, 0.0f};
    return car;
  }

  // Whether a walker's 0.5 m footprint at `feet` overlaps an axis-aligned box's, in the box's own frame.
  static bool overlaps(const glm::vec3& feet, const GameObject& box_object, float half = 0.25f) {
    const auto* box = box_object.get<engine::BoxCollider>();
    const glm::vec3 local = glm::inverse(box_object.rotation()) * (feet - box_object.position()) - box->center;
    return std::fabs(local.x) < box->size.x * 0.5f + half && std::fabs(local.z) < box->size.z * 0.5f + half;
  }
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

  GameObject* street_ = nullptr;
};

// What stands on the pavement ahead of a walker: it never walks into it; where there is room on
// the pavement it steps round and walks on, and where there is none it waits and then turns back.
struct Obstacle {
  const char* what;
  bool bus;
  float x0, x1;       // across the street, for a wall
  bool passes;        // whether there is room to go by on the pavement
};

void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.what; }

class WalkerObstacleTest : public WalkersTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(WalkerObstacleTest, NeverWalksIntoWhatStandsOnThePavement) {
  const Obstacle& c = GetParam();
  GameObject& thing = c.bus ? make_bus({6.3f, 0.0f, 20.0f}) : make_wall(c.x0, c.x1, 18.0f, 22.0f);
  Walker& w = make_walker(100.0f, 1, 1);  // z = 0, walking towards +z
  bool held = false;
  float furthest = -1e9f, nearest_road = 1e9f, furthest_out = 0.0f;
  for (int f = 0; f < 60 * 40; ++f) {
    frames(1);
    ASSERT_FALSE(overlaps(w.where(), thing)) << c.what << " at " << f / 60.0f << " s";
    held = held || w.doing() == Doing::held;
    furthest = std::max(furthest, w.where().z);
    if (w.doing() != Doing::crossing) {
      nearest_road = std::min(nearest_road, std::fabs(w.right()));
      furthest_out = std::max(furthest_out, std::fabs(w.right()));
    }
  }
  EXPECT_TRUE(held) << c.what;
  if (c.passes) {
    EXPECT_GT(w.where().z, 30.0f) << c.what << ": it should have gone round";
  } else {
    EXPECT_LT(furthest, 18.0f) << c.what;
    EXPECT_LT(w.where().z, 10.0f) << c.what << ": it should have turned back";
  }
  // Wherever it walked, it kept to a pavement.
  EXPECT_GT(nearest_road, 4.8f) << c.what;
  EXPECT_LT(furthest_out, 7.8f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkerObstacleTest,
                         ::testing::Values(Obstacle{"a bus parked on the pavement", true, 0, 0, false},
                                           Obstacle{"a wall across the pavement", false, 4.0f, 10.0f, false},
                                           Obstacle{"a wall on the pavement's outer half", false, 6.6f, 10.0f, true},
                                           Obstacle{"a wall on the pavement's inner half", false, 4.0f, 7.0f, true}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

// At the kerb it waits while the bus or a car is near the crossing, in either lane or either way,
// and once the way is clear it crosses to the other pavement without stopping in the road.
struct Traffic {
  const char* what;
  bool bus;
  glm::vec3 at;
};

void PrintTo(const Traffic& c, std::ostream* os) { *os << c.what; }

class WalkerCrossingTest : public WalkersTest, public ::testing::WithParamInterface<Traffic> {};

TEST_P(WalkerCrossingTest, WaitsAtTheKerbWhileTrafficIsNearAndCrossesWhenClear) {
  const Traffic& c = GetParam();
  GameObject& vehicle = c.bus ? make_bus(c.at) : make_car(c.at);
  Walker& w = make_walker(100.0f, 1, 1);
  frames(2);
  w.cross();
  seconds(6);
  EXPECT_EQ(w.doing(), Doing::waiting) << c.what;
  EXPECT_GT(w.right(), 4.5f) << c.what << ": it must wait on the kerb";

  vehicle.set_position({c.at.x, c.at.y, 250.0f});
  if (auto* rb = vehicle.get<engine::RigidBody>()) rb->set_kinematic(true);
  float stood_in_road = 0.0f;
  for (int f = 0; f < 60 * 12; ++f) {
    const float before = w.right();
    frames(1);
    if (std::fabs(w.right()) < 4.5f && std::fabs(w.right() - before) < 1e-4f) stood_in_road += 1.0f / 60.0f;
  }
  EXPECT_LT(w.right(), -4.8f) << c.what << ": it should have crossed";
  EXPECT_NE(w.doing(), Doing::crossing) << c.what;
  EXPECT_LT(stood_in_road, 0.1f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkerCrossingTest,
                         ::testing::Values(Traffic{"a car in the near lane ahead", false, {2.25f, 0.1f, 15.0f}},
                                           Traffic{"a car in the far lane behind", false, {-2.25f, 0.1f, -20.0f}},
                                           Traffic{"the bus in the far lane", true, {-2.25f, 0.0f, 8.0f}}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

TEST_F(WalkersTest, StepsAsideFromTheBusComingUpThePavementAtIt) {
  GameObject& bus = make_bus({6.3f, 0.0f, -20.0f});
  // Walking towards the bus, and standing still facing the road.
  Walker& towards = make_walker(100.0f + 5.0f, 1, -1);
  Walker& standing = make_walker(100.0f + 20.0f, 1, 1);
  frames(2);
  standing.stand(30.0f);
  bool dodged = false;
  for (int f = 0; f < 60 * 20; ++f) {
    auto& vc = *bus.get<driving::VehicleController>();
    driving::DriveInput::keyboard = {};
    driving::DriveInput::keyboard.throttle = std::clamp((12.0f - vc.current_speed()) / 3.0f, 0.0f, 1.0f);
    frames(1);
    for (Walker* w : {&towards, &standing}) {
      ASSERT_FALSE(overlaps(w->where(), bus)) << (w == &towards ? "walking" : "standing") << " at " << f / 60.0f;
      dodged = dodged || w->dodging();
    }
  }
  EXPECT_TRUE(dodged);
  EXPECT_GT(bus.position().z, 30.0f) << "the bus should have gone past both";
}

// The spawner: none at the low preset, fewer at the middle than at the high, all on pavements,
// clear of the bus and of what stands on the pavement.
class StreetWalkersTest : public WalkersTest {
 protected:
  void SetUp() override {
    WalkersTest::SetUp();
    scene().templates["Person"] = {"Person", nlohmann::json::parse(R"({"tag": "Walker",
        "components": [{"type": "Walker"}, {"type": "BoxCollider", "trigger": true, "size": [0.5, 1.7, 0.5]}]})"),
                                   "test", {}};
  }
  int people_at(int quality) {
    eng().platform().set_quality_level(quality);
    auto& o = scene().create_object("Walkers");
    auto& sw = add<StreetWalkers>(o);
    sw.people.items().push_back({"Person"});
    frames(3);
    int n = 0;
    scene().for_each_object([&](GameObject& p) { n += p.tag == "Walker" && p.is_live(); });
    return n;
  }
};

// 400 m of street: 1.5 people per 100 m at the middle preset, 3 at the high.
class StreetWalkersPresetTest : public StreetWalkersTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(StreetWalkersPresetTest, ThePresetSetsHowManyWalkTheStreet) {
  EXPECT_EQ(people_at(GetParam().first), GetParam().second) << "quality " << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Presets, StreetWalkersPresetTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 6}, std::pair{2, 12}));

TEST_F(StreetWalkersTest, PeopleStartOnThePavementsClearOfTheBusAndOfLampPosts) {
  make_bus({2.25f, 0.0f, 100.0f});
  std::vector<GameObject*> posts;
  for (float z = -90.0f; z < 300.0f; z += 4.0f)
    for (float x : {6.3f, -6.3f}) posts.push_back(&make_wall(x - 0.2f, x + 0.2f, z - 0.2f, z + 0.2f));
  EXPECT_EQ(people_at(2), 12);
  scene().for_each_object([&](GameObject& p) {
    if (p.tag != "Walker") return;
    EXPECT_GT(std::fabs(p.position().x), 4.8f);
    EXPECT_LT(std::fabs(p.position().x), 7.8f);
    EXPECT_GT(std::hypot(p.position().x - 2.25f, p.position().z - 100.0f), 12.0f);
    for (GameObject* post : posts) EXPECT_FALSE(overlaps(p.position(), *post, 0.0f));
  });
}

}  // namespace
