// BACK ON THE ROAD on the real levels: after a corner it puts the bus on the route's line a few
// metres before where it left the road, facing the road's way there (not the next marker's across
// the corner), and the bus left alone on the gas stays on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "driving/RouteMarkers.h"
#include "driving/StuckRescue.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"
#include "game/front_end/Mainmenu.h"

namespace {

using driving::RouteMarkers;

struct Level {
  const char* scene;
  int number;  // 0-based
};

class RescueTest : public EngineTest, public ::testing::WithParamInterface<Level> {
 protected:
  std::filesystem::path data_dir() const override { return BUSLINE_DATA_DIR; }
  void SetUp() override {
    EngineTest::SetUp();
    driving::DriveInput::keyboard = {};
    driving::DriveKeys::held = {};
  }
  void TearDown() override {
    driving::DriveInput::keyboard = {};
    EngineTest::TearDown();
  }
  engine::GameObject* bus() {
    engine::GameObject* found = nullptr;
    scene().for_each_object([&](engine::GameObject& o) {
      if (!found && o.tag == "Player" && o.is_live()) found = &o;
    });
    return found;
  }
  driving::StuckRescue* rescue() {
    driving::StuckRescue* found = nullptr;
    scene().for_each_object([&](engine::GameObject& o) {
      if (auto* r = o.get<driving::StuckRescue>(); !found && r && r->is_live()) found = r;
    });
    return found;
  }
  static float heading_of(const glm::vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
  static float turn(const RouteMarkers& r, float a, float b) {
    return std::fabs(std::remainder(heading_of(r.point_at(b) - r.point_at(b - 1.0f)) -
                                        heading_of(r.point_at(a + 1.0f) - r.point_at(a)),
                                    360.0f));
  }
};

TEST_P(RescueTest, AfterACornerItFacesTheRoadAndTheBusStaysOnIt) {
  const Level level = GetParam();
  Mainmenu::camfar = 0;  // no traffic: the road is the bus's alone
  LevelSelection1::LevelNo = level.number;
  LevelSelection::LevelNo = level.number;
  eng().load_now(level.scene);
  frames(60 * 4);
  // Past the level's opening scene, if it has one.
  for (int f = 0; f < 60 * 60 && !driving::controls_live(); ++f) frames(1);
  const RouteMarkers route = RouteMarkers::of(scene());
  ASSERT_FALSE(route.empty());
  ASSERT_NE(bus(), nullptr);
  const float start = route.arc_of(bus()->position()), end = route.markers().back().arc;

  int corners = 0;
  for (float c = start + 10.0f; c < end - 60.0f && corners < 3; c += 2.0f) {
    // A corner: the road turns over 30 degrees within 20 m, and runs nearly straight for 55 m after it.
    if (turn(route, c - 10.0f, c + 10.0f) < 30.0f || turn(route, c + 14.0f, c + 70.0f) > 8.0f) continue;
    engine::GameObject* b = bus();
    driving::StuckRescue* r = rescue();
    if (!b || !r || !driving::controls_live()) break;  // a staged scene took the bus
    auto* rb = b->get<engine::RigidBody>();
    const float left_at = c + 14.0f;
    SCOPED_TRACE(testing::Message() << level.scene << " level " << level.number << ", the corner " << c << " m along");
    // On the road just past the corner, then off it across the verge.
    const glm::vec3 way = route.tangent_at(left_at, 4.0f);
    b->set_position(route.point_at(left_at) + glm::vec3(0.0f, 0.3f, 0.0f));
    b->set_rotation(glm::angleAxis(std::atan2(way.x, way.z), glm::vec3(0.0f, 1.0f, 0.0f)));
    rb->set_velocity(glm::vec3(0.0f));
    frames(20);
    b->set_position(route.point_at(left_at) + glm::vec3(way.z, 0.0f, -way.x) * 25.0f + glm::vec3(0.0f, 0.3f, 0.0f));
    frames(2);
    r->back_on_road();
    frames(1);
    const glm::vec3 put = b->position();
    EXPECT_LT(route.distance_from(put), 0.5f) << "off the route's line";
    const float at = route.arc_of(put);
    EXPECT_GT(at, left_at - 12.0f);
    EXPECT_LT(at, left_at + 15.0f) << "not near where it left";  // past the bend, where it still bends
    // The road's own way, over the 10 m ahead of the place.
    const float road = heading_of(route.point_at(at + 10.0f) - route.point_at(at));
    const float facing = heading_of(b->rotation() * glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_LT(std::fabs(std::remainder(facing - road, 360.0f)), 10.0f);
    EXPECT_LT(glm::length(rb->velocity()), 0.5f) << "not stopped";

    // Left alone on the gas, it keeps to the road for 50 m.
    driving::DriveInput::keyboard.throttle = 0.6f;
    float worst = 0.0f;
    for (int f = 0; f < 60 * 20 && route.arc_of(b->position()) < at + 50.0f && driving::controls_live(); ++f) {
      frames(1);
      worst = std::max(worst, route.distance_from(b->position()));
    }
    driving::DriveInput::keyboard = {};
    EXPECT_LT(worst, 1.75f) << "wandered off the lane, set down " << at << " m along at " << put.x << " " << put.z;
    ++corners;
    c += 60.0f;  // on to the next corner
  }
  EXPECT_GT(corners, 0) << "the level has no corner to try";
}

// Every level whose road has a corner with a straight after it (a few run bend into bend).
INSTANTIATE_TEST_SUITE_P(Levels, RescueTest,
                         ::testing::Values(Level{"Gameplay", 0}, Level{"Gameplay", 2}, Level{"Gameplay", 3},
                                           Level{"Gameplay", 4}, Level{"Gameplay", 5}, Level{"Gameplay", 6},
                                           Level{"Gameplay", 7}, Level{"Gameplay", 8}, Level{"Gameplay", 9},
                                           Level{"Gameplay_Pick_Drop", 2}, Level{"Gameplay_Pick_Drop", 6},
                                           Level{"Gameplay_Pick_Drop", 7}, Level{"Gameplay_Pick_Drop", 8},
                                           Level{"Gameplay_Pick_Drop", 9}),
                         [](const testing::TestParamInfo<Level>& i) {
                           return std::string(i.param.scene[8] == '_' ? "PickDrop" : "Track") + std::to_string(i.param.number + 1);
                         });

}  // namespace
