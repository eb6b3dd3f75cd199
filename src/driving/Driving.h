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
class Scene;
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
  // What a driver other than the player asks of this vehicle (a traffic car's); the player's bus ignores it.
  DriveInput driven;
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

// The driving camera rig: follows the live object tagged "Player" from behind and above, aiming
// at the road ahead of it and high enough that the road `sight` metres past its front shows over
// its roof. Its heading lags the bus's, so a turn or a drift shows. Near walls it rises or swings
// round the bus before it pulls in, and its lens, a sphere of `clearance`, never reaches a solid
// box, the bus's own included; `view` picks chase, far chase or the driver's seat. A fourth view,
// `look_back` (from ahead and above, back over the bus down the road behind it), is for pictures
// and QA: the CAM button never reaches it (`--set CameraRig.view=3`).
class CameraRig : public engine::Component {
 public:
  static void describe(engine::Describe<CameraRig>& d);
  enum View { chase = 0, far_chase = 1, driver = 2, view_count = 3, look_back = 3 };
  // The view every rig shows; global, like the package's settings, so it outlives a level.
  static int view;
  static void next_view() { view = (view + 1) % view_count; }

  float distance = 14.0f;    // m behind the bus's middle
  float height = 6.5f;       // m above the bus's base, at least: the sight line may lift it
  float look_ahead = 10.0f;  // m ahead of the bus's middle the view aims at
  float look_height = 1.0f;
  float sight = 15.0f;       // m past the bus's front where the road shows over its roof
  float stiffness = 4.0f;       // how quickly it catches up
  float turn_stiffness = 2.5f;  // how quickly its heading follows the bus's: lower shows more of a turn
  float far_distance = 22.0f;
  float far_height = 9.5f;
  float clearance = 0.6f;  // m the lens keeps from every solid box: more than the near plane's corners reach
  void update() override;
  void on_enable() override { snap(); }  // switched on, it shows the bus from its first frame
  void snap();  // jumps straight behind the target

 private:
  engine::GameObject* find_target();
  // Where the rig wants to be and what it looks at, for the target and the view's heading.
  void aim(const engine::GameObject& target, float yaw, glm::vec3& place, glm::vec3& look) const;
  void look_from(const glm::vec3& place, const glm::vec3& look);
  // `place` lifted until the road `sight` metres past the bus's front shows over its roof from there.
  glm::vec3 over_roof(const engine::GameObject& target, const glm::vec3& place) const;
  // Picks the rise and swing round `pivot` that keep the way out clear, eases to them and pulls in
  // at once where even that way is blocked.
  void place_at(const engine::GameObject& target, const glm::vec3& place, const glm::vec3& look, float dt);
  glm::vec3 pivot_of(const engine::GameObject& target) const;
  void sit_in(const engine::GameObject& target);
  void look_back_at(const engine::GameObject& target);

  engine::ObjectId target_ = 0;  // kept as an id: the bus can be destroyed under the rig
  float yaw_ = 0.0f;             // the view's heading, radians
  glm::vec3 follow_{0.0f};       // where it eases to, before it rises, swings or pulls in
  float pull_ = 1.0f;            // the share of the way out it stands at now
  float rise_ = 0.0f, swing_ = 0.0f;              // radians it stands risen and swung round the pivot now
  float rise_speed_ = 0.0f, swing_speed_ = 0.0f;  // radians a second
  float want_rise_ = 0.0f, want_swing_ = 0.0f;    // and where it eases to
  float since_choice_ = 0.0f;                     // s since it last chose where to ease to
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

// The player's bus: the live object tagged "Player", kept as an id between calls, so what asks
// for it every frame walks the scene only when the bus changes.
engine::GameObject* find_player(engine::Scene& scene);

// Sums the keyboard (its analog share and the gas and brake keys), tilt and the live on-screen
// controls of the running scene; nothing while the controls are not live.
DriveInput gather_input();

// What the on-screen controls show. A drive button is lit while a finger holds it or its key, the
// gamepad's trigger or stick asks for it ("steer" shows its turn instead).
bool drive_lit(const DriveButton& b);
// How far the wheel or stick is turned, -1 .. 1: where a finger, the stick or tilt holds it, else
// the share of its lock the player's bus steers now, so the keys' ramp shows as it is applied.
float shown_steer();

// Registers the package's components and sounds with the engine, once; the engine names no
// package, so whoever uses the package (the game) calls this from a static initialiser.
void register_package();

}  // namespace driving
