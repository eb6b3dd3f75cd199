// The bus driving package: the driving controller on the bus, the driving camera rig that follows
// it, the on-screen controls, and the global mobile control scheme.
#pragma once
#include <glm/vec3.hpp>
#include <optional>
#include <vector>
#include <string>

#include "driving/SteerRamp.h"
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

// The keyboard's digital driving keys as held now. Gas and brake count in full; the steering keys
// go through the player's bus's SteerRamp, so a tap steers a little and a held key ramps in.
struct DriveKeys {
  bool gas = false, brake = false, left = false, right = false;
  static DriveKeys held;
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
  float engine_braking = 0.8f;  // m/s² of slowing while coasting in gear, on top of the rolling resistance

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

  // This step's input for the bus: the player's, with the steering keys ramped, or none.
  DriveInput player_input(float dt);

  bool grounded_ = false;
  float steer_angle_ = 0.0f;
  SteerRamp keys_;
};

// The driving camera rig: follows the live object tagged "Player" from behind and above. Its
// heading lags the bus's, so a turn or a drift shows; it pulls in rather than enter a solid
// object between it and the bus; `view` picks chase, far chase or the driver's seat.
class CameraRig : public engine::Component {
 public:
  static void describe(engine::Describe<CameraRig>& d);
  enum View { chase = 0, far_chase = 1, driver = 2, view_count = 3 };
  // The view every rig shows; global, like the package's settings, so it outlives a level.
  static int view;
  static void next_view() { view = (view + 1) % view_count; }

  float distance = 12.0f;
  float height = 5.0f;
  float look_height = 1.5f;
  float stiffness = 4.0f;       // how quickly it catches up
  float turn_stiffness = 2.5f;  // how quickly its heading follows the bus's: lower shows more of a turn
  float far_distance = 22.0f;
  float far_height = 8.5f;
  float clearance = 0.6f;  // kept between the lens and a solid object it pulled in for
  void update() override;
  void snap();  // jumps straight behind the target

 private:
  engine::GameObject* find_target();
  // Where the rig wants to be and what it looks at, for the target and the view's heading.
  void aim(const engine::GameObject& target, float yaw, glm::vec3& place, glm::vec3& look) const;
  void look_from(const glm::vec3& place, const glm::vec3& look);
  // The share (0..1) of the way from `pivot` to `place` that is clear of solid objects.
  float clear_share(const engine::GameObject& target, const glm::vec3& pivot, const glm::vec3& place) const;
  void place_at(const engine::GameObject& target, const glm::vec3& place, const glm::vec3& look, float dt);
  void sit_in(const engine::GameObject& target);

  engine::ObjectId target_ = 0;  // kept as an id: the bus can be destroyed under the rig
  float yaw_ = 0.0f;             // the view's heading, radians
  glm::vec3 follow_{0.0f};       // where it eases to, before pulling in
  float pull_ = 1.0f;            // the share of the way out it stands at now
  int shown_view_ = -1;
};

// The camera button: each press shows the next camera view.
class CameraButton : public engine::Component {
 public:
  static void describe(engine::Describe<CameraButton>& d);
  void next_view() { CameraRig::next_view(); }
};

// One on-screen driving control: "gas", "brake", "left", "right", or "steer" (a wheel or a stick:
// it steers by `value`, where across it the finger holds it). The front end tells it when a finger
// or the mouse holds it.
class DriveButton : public engine::Component {
 public:
  static void describe(engine::Describe<DriveButton>& d);
  DriveButton();
  ~DriveButton() override;
  // Every button that exists, so the input is summed from the held ones without a walk.
  static const std::vector<DriveButton*>& all();
  std::string action;
  bool held = false;
  float value = 0.0f;  // -1 at its left edge .. 1 at its right, while held
  void on_disable() override {
    held = false;
    value = 0.0f;
  }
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

// Whether the player has the bus: false while a scene has on-screen controls and none is live.
bool controls_live();

// Sums the keyboard (its analog share and the gas and brake keys), tilt and the live on-screen
// controls of the running scene; nothing while the controls are not live.
DriveInput gather_input();

}  // namespace driving
