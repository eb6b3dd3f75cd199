// The bus driving package: the driving controller on the bus, the driving camera rig that follows
// it, the on-screen controls, and the global mobile control scheme.
#pragma once
#include <glm/vec3.hpp>
#include <optional>
#include <vector>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
}  // namespace engine

namespace driving {

// The mobile control scheme: 0 touch-screen buttons, 1 device tilt, 2 on-screen steering wheel,
// 3 on-screen joystick. Global, like the package's settings; not saved.
struct Settings {
  static int control_scheme;
};

// What the player asks of the bus this frame. The window front end (desktop and web) writes the keyboard's share;
// the on-screen controls add theirs.
struct DriveInput {
  float throttle = 0.0f;  // 0..1
  float brake = 0.0f;     // 0..1 (held at a standstill it reverses)
  float steer = 0.0f;     // -1 left .. 1 right
  static DriveInput keyboard;
  static DriveInput tilt;  // a device's tilt, when the platform has one
};

// The driving controller: turns the player's input into forces on the bus's rigid body, with
// spring wheels found by ray casts, grip against sliding sideways and a top speed.
class VehicleController : public engine::Component {
 public:
  static void describe(engine::Describe<VehicleController>& d);

  float top_speed = 70.0f;       // km/h
  float engine_force = 16000.0f;  // N at full throttle: 0-50 km/h in about 7 s for an 8 t bus
  float brake_force = 30000.0f;
  float reverse_speed = 15.0f;  // km/h
  float max_steer = 32.0f;      // degrees at the front wheels
  float wheelbase = 5.0f;       // m between the axles
  float track = 2.2f;           // m between left and right wheels
  float wheel_radius = 0.5f;
  float suspension = 0.5f;  // m of travel
  float ride_height = 0.0f;  // wheel-contact height below the body origin at rest
  float grip = 8.0f;        // how hard sideways sliding is stopped

  // Current speed in km/h (forward positive): measured, or what a scenario told it to report.
  float current_speed() const;
  std::optional<float> reported_speed;
  bool grounded() const { return grounded_; }
  float steer_angle() const { return steer_angle_; }  // degrees, for wheel visuals
  // Degrees the front wheels turn at full steer at `speed` m/s: less at speed, so a bus cannot be thrown over.
  float steer_limit(float speed) const;

  void update() override;

 private:
  // The bus's resistance to turning about its up axis, from its mass and body boxes.
  float yaw_inertia(const engine::RigidBody& body) const;

  bool grounded_ = false;
  float steer_angle_ = 0.0f;
};

// The driving camera rig: follows the live object tagged "Player" from behind and above.
class CameraRig : public engine::Component {
 public:
  static void describe(engine::Describe<CameraRig>& d);
  float distance = 12.0f;
  float height = 5.0f;
  float look_height = 1.5f;
  float stiffness = 4.0f;  // how quickly it catches up
  void update() override;
  void snap();  // jumps straight behind the target

 private:
  engine::GameObject* find_target();
  // Where the rig wants to be and what it looks at, for the target as it stands now.
  void aim(const engine::GameObject& target, glm::vec3& place, glm::vec3& look) const;
  void look_from(const glm::vec3& place, const glm::vec3& look);

  engine::ObjectId target_ = 0;  // kept as an id: the bus can be destroyed under the rig
};

// One on-screen driving control: "gas", "brake", "left" or "right". The front end tells it
// when a finger or the mouse holds it.
class DriveButton : public engine::Component {
 public:
  static void describe(engine::Describe<DriveButton>& d);
  std::string action;
  bool held = false;
  void on_disable() override { held = false; }
};

// The on-screen controls as one object: child k holds the controls of scheme k, and only the
// chosen scheme's child is on.
class DriveControls : public engine::Component {
 public:
  static void describe(engine::Describe<DriveControls>& d);
  DriveControls();
  ~DriveControls() override;
  void start() override;
  void update() override;

  // Every controls object that exists: while a scene has some and none is live (a staged scene
  // took the controls away), nothing drives the bus, not even the keyboard.
  static const std::vector<DriveControls*>& all();
};

// Sums the keyboard, tilt and the live on-screen controls of the running scene.
DriveInput gather_input();

}  // namespace driving
