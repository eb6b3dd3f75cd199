// The autoplay's camera check: which lenses it fails, and why, on a bus driving on along a straight.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "../../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "frontends/headless/CameraCheck.h"

namespace {

using driving::CameraRig;

class CameraCheckTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CameraRig::view = CameraRig::chase;
    auto& ground = scene().create_object("Ground");
    ground.set_local_position({0.0f, -0.5f, 0.0f});
    add<engine::BoxCollider>(ground).size = {100.0f, 1.0f, 100.0f};
  }
  void TearDown() override {
    CameraRig::view = CameraRig::chase;
    EngineTest::TearDown();
  }
  // A bus on its wheels that says it drives at 40 km/h while it stands: the check looks ahead of it.
  engine::GameObject& make_bus() {
    auto& bus = scene().create_object("Bus");
    bus.tag = "Player";
    add<engine::RigidBody>(bus).mass = 8000.0f;
    auto& box = add<engine::BoxCollider>(bus);
    box.size = {2.5f, 2.65f, 11.0f};
    box.center = {0.0f, 1.875f, 0.0f};
    add<driving::VehicleController>(bus).reported_speed = 40.0f;
    return bus;
  }
};

// Each lens held for two seconds, after the bus has settled: the first fault the check reports.
TEST_F(CameraCheckTest, FailsALensInOrNearABoxOrOneThatCannotSeeTheRoadAhead) {
  struct Case {
    const char* what;
    bool rig;           // the rig places the lens; else it stands at `eye` looking at `at`
    int view;
    glm::vec3 eye, at;  // in the bus's frame, its middle at the origin facing +z
    const char* fault;  // how the report begins, "" for none
  };
  const Case cases[] = {
      {"the rig's chase view", true, CameraRig::chase, {}, {}, ""},
      {"the rig's far view", true, CameraRig::far_chase, {}, {}, ""},
      {"the driver's seat, inside the bus by design", true, CameraRig::driver, {}, {}, ""},
      {"low behind, looking at the bus", false, CameraRig::chase, {0, 5, -13}, {0, 1.8f, 0}, "a car 15 m ahead was hidden behind the bus at"},
      {"just over the roof", false, CameraRig::chase, {0, 3.8f, -3}, {0, 1, 15}, "a car 15 m ahead was hidden behind the bus at"},
      {"high behind, looking down at the bus", false, CameraRig::chase, {0, 9, -14}, {0, 0, -10}, "a car 15 m ahead was out of the frame at"},
      {"a hand's width off the bus's back", false, CameraRig::chase, {0, 2, -5.7f}, {0, 1, 15}, "the camera was 0.20 m from Bus at"},
      {"in the wall beside the bus", false, CameraRig::chase, {4, 3, 0}, {0, 1, 15}, "the camera was inside Wall at"},
      {"in the wall from the driver's seat", false, CameraRig::driver, {4, 3, 0}, {0, 1, 15}, "the camera was inside Wall at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto& bus = make_bus();
    auto& wall = scene().create_object("Wall");
    wall.set_local_position({4.5f, 3.0f, 0.0f});
    add<engine::BoxCollider>(wall).size = {1.0f, 6.0f, 20.0f};
    frames(60);
    auto& lens = scene().create_object("drv_cam");
    add<engine::Camera>(lens);
    auto& rig = add<CameraRig>(lens);
    CameraRig::view = c.view;
    if (!c.rig) {
      rig.set_enabled(false);
      const glm::vec3 eye = bus.position() + c.eye, at = bus.position() + c.at;
      lens.set_position(eye);
      lens.set_rotation(glm::quatLookAtLH(glm::normalize(at - eye), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    headless::CameraCheck check;
    std::string fault;
    for (int f = 0; f < 120 && fault.empty(); ++f) {
      frames(1);
      fault = check.frame(scene(), f / 60.0);
    }
    EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
    if (std::string(c.fault).empty() && c.view != CameraRig::driver) {
      EXPECT_GT(check.frames_seen_ahead(), 0) << "it looked for the car ahead";
    }
  }
}

// The frame as the window's 3D view draws it: the 4:3 screen is narrower than the 16:9 one.
TEST(CameraCheckLens, AFrameIsTheFieldOfViewHighAndTheAspectWide) {
  const headless::Lens tablet{glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 60.0f, 4.0f / 3.0f, 0.3f, 100.0f};
  headless::Lens phone = tablet;
  phone.aspect = 16.0f / 9.0f;
  const float up = std::tan(glm::radians(30.0f));  // at 1 m ahead, the frame's top
  const struct {
    glm::vec3 p;
    bool tablet, phone;
  } cases[] = {
      {{0, 0, 10}, true, true},
      {{0, up * 10 * 0.99f, 10}, true, true},
      {{0, up * 10 * 1.01f, 10}, false, false},
      {{up * 10 * 1.5f, 0, 10}, false, true},  // past a tablet's side, within a phone's
      {{0, 0, -10}, false, false},             // behind
      {{0, 0, 0.2f}, false, false},            // before the near clip
      {{0, 0, 120}, false, false},             // past the far clip
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headless::in_frame(tablet, c.p), c.tablet) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(headless::in_frame(phone, c.p), c.phone) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
}

}  // namespace
