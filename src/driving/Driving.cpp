// The driving package's globals, its input gathering and its registration with the engine.
#include "driving/Driving.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

int Settings::control_scheme = 0;
DriveInput DriveInput::keyboard, DriveInput::tilt;

DriveInput gather_input() {
  DriveInput in = DriveInput::keyboard;
  // Tilt only when the player chose it: a resting phone must not steer the other schemes.
  if (Settings::control_scheme == 1) {
    in.throttle += DriveInput::tilt.throttle;
    in.brake += DriveInput::tilt.brake;
    in.steer += DriveInput::tilt.steer;
  }
  if (engine::Engine::running() && engine::eng().scene()) {
    engine::eng().scene()->for_each_object([&in](engine::GameObject& o) {
      const auto* b = o.get<DriveButton>();
      if (!b || !b->held || !b->is_live()) return;
      if (b->action == "gas")
        in.throttle += 1.0f;
      else if (b->action == "brake")
        in.brake += 1.0f;
      else if (b->action == "left")
        in.steer -= 1.0f;
      else if (b->action == "right")
        in.steer += 1.0f;
    });
  }
  in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
  in.brake = std::clamp(in.brake, 0.0f, 1.0f);
  in.steer = std::clamp(in.steer, -1.0f, 1.0f);
  return in;
}

}  // namespace driving

namespace engine {

void register_driving_components() {
  register_component<driving::VehicleController>("VehicleController");
  register_component<driving::CameraRig>("CameraRig");
  register_component<driving::DriveButton>("DriveButton");
  register_component<driving::DriveControls>("DriveControls");
}

}  // namespace engine
