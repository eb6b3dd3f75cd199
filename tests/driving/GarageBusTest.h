// A test fixture with the garage's first bus as its template makes it, for the tests of what the
// bus meets: walls and kerbs, the traffic, the people on the pavements.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/physics/Physics.h"

class GarageBusTest : public EngineTest {
 protected:
  // Flat ground from `from` to `to` (x, z) at height 0, in 100 m tiles: ray casts against one very
  // large box lose precision.
  void lay_ground(glm::vec2 from, glm::vec2 to) {
    for (float x = from.x; x < to.x; x += 100.0f)
      for (float z = from.y; z < to.y; z += 100.0f) {
        auto& tile = scene().create_object("Ground");
        tile.set_local_position({x + 50.0f, -0.5f, z + 50.0f});
        add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
      }
  }
  // At `at`, heading `heading_degrees` from +z towards +x, tagged "Player".
  engine::GameObject& make_garage_bus(glm::vec3 at, float heading_degrees = 0.0f) {
    auto& bus = scene().create_object("Bus");
    bus.tag = "Player";
    bus.set_local_position(at);
    bus.set_local_rotation(glm::angleAxis(glm::radians(heading_degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
    auto& rb = add<engine::RigidBody>(bus);
    rb.mass = 8000.0f;
    rb.center_of_mass = {0.0f, 0.9f, 0.0f};
    rb.set_angular_drag(0.5f);
    rb.friction = 0.25f;
    auto& box = add<engine::BoxCollider>(bus);
    box.size = {2.5f, 2.35f, 10.0f};
    box.center = {0.0f, 1.725f, 0.0f};
    auto& vc = add<driving::VehicleController>(bus);
    vc.wheelbase = 5.6f;
    vc.track = 2.25f;
    vc.suspension = 0.4f;
    vc.max_steer = 34.0f;
    return bus;
  }
};
