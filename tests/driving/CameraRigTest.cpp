// The driving camera rig on a flat test ground: what it shows of the road ahead over the bus, how it
// keeps its lens off walls and the bus, how smoothly it moves while walls come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "frontends/headless/CameraCheck.h"

namespace {

using driving::CameraRig;

constexpr float kPi = 3.14159265f;

// A wall or building in the bus's frame at the start: the bus's middle at the origin, facing +z.
struct Block {
  glm::vec3 centre, size;
};

class CameraRigTest : public EngineTest {
 protected:
  static constexpr glm::vec3 start{0.0f, 0.0f, 200.0f};

  void SetUp() override {
    EngineTest::SetUp();
    CameraRig::view = CameraRig::chase;
    // Tiles rather than one huge box: ray casts against very large boxes lose precision.
    for (int x = -2; x < 2; ++x)
      for (int z = -1; z < 6; ++z) {
        auto& tile = scene().create_object("Ground");
        tile.set_local_position({x * 100.0f + 50.0f, -0.5f, z * 100.0f + 50.0f});
        add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
      }
  }
  void TearDown() override {
    CameraRig::view = CameraRig::chase;
    EngineTest::TearDown();
  }

  // A city bus, 2.5 m wide, 3.2 m tall and 11 m long, placed by the test rather than by its wheels.
  engine::GameObject& make_bus(float top = 3.2f) {
    auto& bus = scene().create_object("Bus");
    bus.tag = "Player";
    add<engine::RigidBody>(bus).set_kinematic(true);
    auto& box = add<engine::BoxCollider>(bus);
    box.size = {2.5f, top - 0.55f, 11.0f};
    box.center = {0.0f, (top + 0.55f) * 0.5f, 0.0f};
    bus.set_local_position(start);
    return bus;
  }
  void build(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
      auto& o = scene().create_object("Wall");
      o.set_local_position(start + b.centre);
      add<engine::BoxCollider>(o).size = b.size;
    }
  }
  engine::GameObject& make_rig() {
    auto& o = scene().create_object("drv_cam");
    auto& cam = add<engine::Camera>(o);
    cam.fov = 60.0f;
    cam.far_clip = 150.0f;
    add<CameraRig>(o);
    return o;
  }
  static headless::Lens lens_of(const engine::GameObject& rig, float aspect) {
    return {rig.position(), rig.rotation(), 60.0f, aspect, 0.3f, 150.0f};
  }
  // Metres from the lens to the nearest solid box of the scene, the bus's and the ground's too.
  float gap(const engine::GameObject& rig) {
    float nearest = 1e9f;
    scene().for_each_object([&](engine::GameObject& o) {
      if (!o.is_live()) return;
      for (const auto& b : headless::solid_boxes(o)) nearest = std::min(nearest, headless::distance_to(b, rig.position()));
    });
    return nearest;
  }
  static glm::vec3 forward(const engine::GameObject& o) { return o.rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }
  static glm::quat facing(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)); }
};

// Where on screen (-1 bottom .. 1 top) a point shows through the lens.
float screen_y(const headless::Lens& lens, const glm::vec3& p) {
  const glm::vec3 local = glm::inverse(lens.rotation) * (p - lens.position);
  return local.y / (local.z * std::tan(lens.fov * 0.5f * kPi / 180.0f));
}

// Standing still, in each view, with and without walls in the way: the lens stays off every box,
// the bus stays low in the frame, and a car 15 m past its front shows over the roof on a 16:9
// phone and a 4:3 tablet.
TEST_F(CameraRigTest, TheRoadAheadShowsOverTheRoofWhereverTheBusStands) {
  struct Case {
    const char* what;
    int view;
    float top;  // m, the bus's roof
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      {"open road", CameraRig::chase, 3.2f, {}},
      {"open road, far view", CameraRig::far_chase, 3.2f, {}},
      {"a double decker", CameraRig::chase, 4.2f, {}},
      {"a double decker, far view", CameraRig::far_chase, 4.2f, {}},
      {"a wall along its right side", CameraRig::chase, 3.2f, {{{2.75f, 5.0f, -10.0f}, {1.0f, 10.0f, 60.0f}}}},
      {"a building's corner behind its right side", CameraRig::chase, 3.2f, {{{15.0f, 6.0f, -24.0f}, {30.0f, 12.0f, 35.0f}}}},
      {"backed up to a wall", CameraRig::chase, 3.2f, {{{0.0f, 3.0f, -7.0f}, {40.0f, 6.0f, 1.0f}}}},
      {"backed up to a tall building", CameraRig::chase, 3.2f, {{{0.0f, 12.5f, -17.0f}, {60.0f, 25.0f, 21.0f}}}},
      {"backed up to a tall building, far view", CameraRig::far_chase, 3.2f, {{{0.0f, 12.5f, -17.0f}, {60.0f, 25.0f, 21.0f}}}},
      {"between two walls", CameraRig::chase, 3.2f,
       {{{2.75f, 5.0f, -10.0f}, {1.0f, 10.0f, 60.0f}}, {{-2.75f, 5.0f, -10.0f}, {1.0f, 10.0f, 60.0f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CameraRig::view = c.view;
    auto& bus = make_bus(c.top);
    build(c.blocks);
    auto& rig = make_rig();
    frames(120);
    EXPECT_GE(gap(rig), 0.3f);
    EXPECT_GT(rig.position().y - bus.position().y, c.top + 2.0f) << "well above the roof, not on it";
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f}) {
      std::string why;
      EXPECT_TRUE(headless::car_ahead_shows(bus, lens_of(rig, aspect), 15.0f, why)) << aspect << ": " << why;
    }
    if (!c.blocks.empty()) continue;
    // In the open: the bus's back low in the frame and a good share of its height, the horizon above.
    const headless::Lens lens = lens_of(rig, 16.0f / 9.0f);
    const float bottom = screen_y(lens, bus.position() + glm::vec3(0.0f, 0.55f, -5.5f));
    const float roof = screen_y(lens, bus.position() + glm::vec3(0.0f, c.top, 5.5f));
    EXPECT_LT(bottom, -0.3f);
    EXPECT_GT(bottom, -0.95f) << "clear of the bottom edge";
    EXPECT_LT(roof, 0.2f);
    EXPECT_GT(roof - bottom, c.view == CameraRig::chase ? 0.6f : 0.35f) << "the bus is a large part of the view";
  }
}

// The bus on the move past walls: every frame the lens is off every box and well above the roof,
// and it moves smoothly, without the jumps of a pull-in, while the walls come and go.
TEST_F(CameraRigTest, MovingPastWallsTheLensKeepsOffThemAndMovesSmoothly) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    // The bus's place (in the start's frame) and heading in degrees at a time in seconds.
    std::function<void(float t, glm::vec3& at, float& heading)> path;
    float seconds;
  };
  // A street of 8 m blocks with 6 m gaps, 1.2 m off both sides of the bus.
  std::vector<Block> street;
  for (float z = -60.0f; z < 200.0f; z += 14.0f) {
    street.push_back({{3.0f, 6.0f, z}, {1.0f, 12.0f, 8.0f}});
    street.push_back({{-3.0f, 6.0f, z + 7.0f}, {1.0f, 12.0f, 8.0f}});
  }
  const Case cases[] = {
      {"reversing at walking pace into a wall",
       {{{0.0f, 3.0f, -27.0f}, {40.0f, 6.0f, 1.0f}}},
       [](float t, glm::vec3& at, float& h) {
         at = {0.0f, 0.0f, -std::min(t, 14.0f) * 1.4f};
         h = 0.0f;
       },
       16.0f},
      {"weaving down a narrow street at 30 km/h", street,
       [](float t, glm::vec3& at, float& h) {
         h = 2.5f * std::sin(t * 1.5f);
         at = {0.0f, 0.0f, t * 8.3f};
       },
       18.0f},
      {"turning out of the end of a narrow street", std::vector<Block>(street.begin(), street.begin() + 14),
       [](float t, glm::vec3& at, float& h) {
         // On at 15 km/h past the last block, then a right turn round a 10 m radius.
         const float run = t * 4.2f;
         if (run < 40.0f) {
           at = {0.0f, 0.0f, run};
           h = 0.0f;
           return;
         }
         const float a = std::min((run - 40.0f) / 10.0f, kPi * 0.5f);
         at = {10.0f - 10.0f * std::cos(a), 0.0f, 40.0f + 10.0f * std::sin(a)};
         h = a * 180.0f / kPi;
       },
       16.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto& bus = make_bus();
    build(c.blocks);
    auto& rig = make_rig();
    frames(1);
    glm::vec3 before = rig.position(), step{0.0f};
    float worst_gap = 1e9f, lowest = 1e9f, worst_jolt = 0.0f;
    const int n = static_cast<int>(c.seconds * 60.0f);
    for (int f = 1; f <= n; ++f) {
      glm::vec3 at;
      float heading;
      c.path(f / 60.0f, at, heading);
      bus.set_position(start + at);
      bus.set_rotation(facing(heading));
      frames(1);
      worst_gap = std::min(worst_gap, gap(rig));
      lowest = std::min(lowest, rig.position().y - 3.2f);
      const glm::vec3 now = rig.position() - before;
      // The change of the lens's step from one frame to the next: a pull-in or a cut shows as a jolt.
      if (f > 1) worst_jolt = std::max(worst_jolt, glm::length(now - step));
      step = now;
      before = rig.position();
    }
    EXPECT_GE(worst_gap, 0.3f);
    EXPECT_GT(lowest, 1.5f) << "never down on the roof";
    EXPECT_LT(worst_jolt, 0.08f) << "m per frame of change in its step";
  }
}

TEST_F(CameraRigTest, SnapsBehindThePlayerAimingAtTheRoadAheadAndCatchesUpUnlessPaused) {
  auto& bus = make_bus();
  bus.set_local_rotation(facing(90.0f));  // facing +x
  auto& rig_object = make_rig();
  auto& rig = *rig_object.get<CameraRig>();
  frames(1);

  const glm::vec3 local = glm::inverse(bus.rotation()) * (rig_object.position() - bus.position());
  EXPECT_NEAR(local.z, -rig.distance, 0.3f) << "snaps behind on the first frame";
  EXPECT_NEAR(local.x, 0.0f, 0.1f);
  EXPECT_GE(local.y, rig.height - 0.01f);
  EXPECT_GT(glm::dot(forward(rig_object), glm::vec3(1.0f, 0.0f, 0.0f)), 0.9f) << "looks the bus's way";
  EXPECT_LT(forward(rig_object).y, -0.1f) << "and down at the road";
  const glm::vec3 aim = bus.position() + forward(bus) * rig.look_ahead + glm::vec3(0.0f, rig.look_height, 0.0f);
  EXPECT_GT(glm::dot(forward(rig_object), glm::normalize(aim - rig_object.position())), 0.999f) << "at the road ahead";
  EXPECT_GT((rig_object.rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y, 0.9f);  // upright

  // Paused, the view holds; running, it catches up without jumping there at once.
  const glm::vec3 settled = rig_object.position();
  bus.set_position(bus.position() + glm::vec3(0.0f, 0.0f, 30.0f));
  engine::set_time_scale(0.0f);
  frames(10);
  EXPECT_LT(glm::distance(rig_object.position(), settled), 1e-4f);
  engine::set_time_scale(1.0f);
  frames(1);
  EXPECT_GT(glm::distance(rig_object.position(), settled), 0.5f);
  EXPECT_LT(glm::distance(rig_object.position(), settled), 10.0f);
  frames(180);
  EXPECT_LT(glm::distance(rig_object.position(), settled + glm::vec3(0.0f, 0.0f, 30.0f)), 0.5f);
}

TEST_F(CameraRigTest, HeadingLagsATurnThenSettlesBehind) {
  auto& bus = make_bus();
  auto& rig_object = make_rig();
  frames(1);
  const glm::vec3 was = glm::inverse(bus.rotation()) * (rig_object.position() - bus.position());
  // The bus swings to face +x: at first the camera still looks along +z, so the turn shows.
  bus.set_rotation(facing(90.0f));
  frames(12);
  const glm::vec3 view = forward(rig_object);
  EXPECT_GT(view.z, 0.5f) << "the view still faces mostly the old way";
  EXPECT_GT(view.x, 0.1f) << "but has begun to swing";
  frames(240);
  const glm::vec3 now = glm::inverse(bus.rotation()) * (rig_object.position() - bus.position());
  EXPECT_LT(glm::distance(now, was), 0.5f) << "behind it again";
}

// A wall across the way back: it rises over the wall or stands short of it, never in it, and goes
// back to its place once the wall has gone.
TEST_F(CameraRigTest, AWallBehindComesAndGoesAndTheLensReturns) {
  make_bus();
  build({{{0.0f, 3.0f, -9.0f}, {20.0f, 6.0f, 1.0f}}});
  auto& rig = make_rig();
  frames(1);
  const glm::vec3 open = start - glm::vec3(0.0f, 0.0f, rig.get<CameraRig>()->distance);
  float lowest = 1e9f;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    ASSERT_GE(gap(rig), 0.3f) << "frame " << f;
    lowest = std::min(lowest, rig.position().y);
  }
  EXPECT_GT(lowest, 6.5f) << "over the wall's top";
  scene().find_path("Wall")->set_active(false);
  frames(300);
  EXPECT_LT(std::fabs(rig.position().z - open.z), 0.5f) << "out again to the chase distance";
}

}  // namespace
