// The driving controller: ray-cast spring wheels, drive, brakes and reverse, bicycle-model steering
// and sideways grip, all as forces on the bus's rigid body.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace driving {

namespace {
constexpr float gravity = 9.81f;
constexpr float kmh_per_ms = 3.6f;
constexpr float damping_ratio = 0.8f;        // just under critical: the body settles without a bounce
constexpr float bump_stop = 4.0f;            // spring rate multiplier past full compression
constexpr float rolling_resistance = 0.012f;  // of the weight; a released bus coasts a long way
constexpr float standstill = 0.3f;            // m/s: below it the brake pedal reverses
constexpr float hold_grip = 0.3f;             // of the weight: a stopped bus with no input stays put on a slope
constexpr float max_lateral_accel = 6.5f;     // m/s²: caps steering at speed so a bus cannot be thrown over
constexpr float steer_rate = 6.0f;            // 1/s: how fast the front wheels follow the input
constexpr float yaw_response = 10.0f;         // 1/s: how fast the body's turn follows the wheels
constexpr float speed_band = 3.0f / kmh_per_ms;  // drive fades over this much below the speed limits
constexpr float pinned_crawl = 2.0f;          // m/s: the least speed the steering turns the bus at while pushing
constexpr float scraping_grip = 0.2f;         // of the grip and the turn's hold while the body scrapes a wall

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
}  // namespace

void VehicleController::describe(engine::Describe<VehicleController>& d) {
  d.field("top_speed", &VehicleController::top_speed)
      .field("engine_force", &VehicleController::engine_force)
      .field("brake_force", &VehicleController::brake_force)
      .field("reverse_speed", &VehicleController::reverse_speed)
      .field("max_steer", &VehicleController::max_steer)
      .field("wheelbase", &VehicleController::wheelbase)
      .field("track", &VehicleController::track)
      .field("wheel_radius", &VehicleController::wheel_radius)
      .field("suspension", &VehicleController::suspension)
      .field("ride_height", &VehicleController::ride_height)
      .field("grip", &VehicleController::grip)
      .field("engine_braking", &VehicleController::engine_braking);
}

float VehicleController::current_speed() const {
  if (reported_speed) return *reported_speed;
  const auto* rb = object().get<engine::RigidBody>();
  if (!rb || !rb->body) return 0.0f;
  const glm::vec3 forward = object().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::dot(rb->velocity(), forward) * kmh_per_ms;
}

float VehicleController::yaw_inertia(const engine::RigidBody& body) const {
  // The box around the solid colliders, as the physics sees the body; the wheel rectangle without one.
  glm::vec3 lo(0.0f), hi(0.0f);
  const bool any = engine::solid_bounds(object(), lo, hi);
  glm::vec3 extent = any ? (hi - lo) * object().local_scale() : glm::vec3(track, 0.0f, wheelbase);
  extent = glm::max(glm::abs(extent), glm::vec3(0.1f));
  return body.mass / 12.0f * (extent.x * extent.x + extent.z * extent.z);
}

DriveInput VehicleController::player_input(float dt) {
  if (object().tag != "Player") return driven;
  if (!controls_live()) {
    keys_.reset();  // the wheel is straight when the controls come back
    return {};
  }
  DriveInput in = gather_input();
  const int keys = (DriveKeys::held.right ? 1 : 0) - (DriveKeys::held.left ? 1 : 0);
  in.steer = std::clamp(in.steer + keys_.update(keys, dt, current_speed()), -1.0f, 1.0f);
  return in;
}

float VehicleController::steer_limit(float speed) const {
  float limit = std::max(max_steer, 0.0f);
  if (speed > 0.1f)
    limit = std::min(limit, glm::degrees(std::atan(max_lateral_accel * wheelbase / (speed * speed))));
  return limit;
}

void VehicleController::update() {
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  auto* rb = object().get<engine::RigidBody>();
  if (!rb || rb->kinematic() || !rb->body) return;

  const DriveInput in = player_input(dt);
  const float mass = std::max(rb->mass, 0.001f);
  const glm::quat rot = object().rotation();
  const glm::vec3 origin = object().position();
  const glm::vec3 up = rot * glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::vec3 forward = rot * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 centre = origin + rot * rb->center_of_mass;
  const glm::vec3 v = rb->velocity();
  const glm::vec3 w = rb->angular_velocity();

  // The front wheels follow the input even in the air, so the wheel visuals never jump.
  const float limit = steer_limit(std::fabs(glm::dot(v, forward)));
  const float steer_target = std::clamp(in.steer, -1.0f, 1.0f) * limit;
  steer_angle_ += (steer_target - steer_angle_) * (1.0f - std::exp(-steer_rate * dt));

  // Suspension: each wheel is a spring whose rest, at a quarter of the weight, puts the contact
  // ride_height below the origin with half the travel left either way.
  const float travel = std::max(suspension, 0.05f);
  const float radius = std::max(wheel_radius, 0.0f);
  const float stiffness = mass * gravity / 4.0f / (travel * 0.5f);
  const float damping = damping_ratio * 2.0f * std::sqrt(stiffness * mass / 4.0f);
  const float reach = travel + radius;  // the ray starts a wheel radius above full compression
  int on_ground = 0;
  glm::vec3 normal_sum(0.0f);
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 local((i & 1 ? 0.5f : -0.5f) * track, -ride_height + travel * 0.5f + radius,
                          (i & 2 ? 0.5f : -0.5f) * wheelbase);
    const glm::vec3 top = origin + rot * local;
    const auto hit = scene().physics().raycast(top, top - up * reach, rb);
    if (!hit) continue;
    ++on_ground;
    normal_sum += hit->normal;
    const float compression = reach - glm::dot(top - hit->point, up);
    float push = stiffness * std::min(compression, travel);
    if (compression > travel) push += bump_stop * stiffness * (compression - travel);
    const glm::vec3 point_velocity = v + glm::cross(w, hit->point - centre);
    push -= damping * glm::dot(point_velocity, up);
    if (push > 0.0f) rb->add_force(up * push, hit->point);
  }
  grounded_ = on_ground > 0;
  if (!grounded_) return;
  const float share = static_cast<float>(on_ground) / 4.0f;

  // Drive and grip act in the ground's plane.
  glm::vec3 normal = glm::normalize(normal_sum);
  glm::vec3 ahead = forward - normal * glm::dot(forward, normal);
  if (glm::dot(ahead, ahead) < 1e-6f) return;  // standing on its nose
  ahead = glm::normalize(ahead);
  const glm::vec3 side = glm::normalize(glm::cross(normal, ahead));  // the bus's right
  const float v_ahead = glm::dot(v, ahead);
  const float v_side = glm::dot(v, side);
  const float throttle = clamp01(in.throttle), brake = clamp01(in.brake);
  const float top = std::max(top_speed, 0.0f) / kmh_per_ms;
  const float back = std::max(reverse_speed, 0.0f) / kmh_per_ms;

  // `drive` pushes; `resist` opposes the motion and may stop the bus but never push it back.
  float drive = 0.0f, resist = 0.0f;
  if (throttle > 0.0f) {
    if (v_ahead < -standstill) {
      resist += throttle * brake_force;
    } else {
      // Past the top speed (a lowered limit) the engine holds the bus back while the pedal is down.
      const float room = (top - v_ahead) / speed_band;
      if (room >= 0.0f)
        drive += throttle * engine_force * std::min(room, 1.0f);
      else
        resist += throttle * engine_force * std::min(-room, 1.0f);
    }
  }
  if (brake > 0.0f) {
    if (v_ahead > standstill)
      resist += brake * brake_force;
    else
      drive -= brake * engine_force * clamp01((back + v_ahead) / speed_band);
  }
  float along = drive;
  if (throttle == 0.0f && brake == 0.0f && std::fabs(v_ahead) < standstill) {
    // Hold still: cancel the creep and the slope's pull, within what the tyres can hold.
    const float slope_pull = -gravity * ahead.y * mass;
    const float hold = -mass * v_ahead / dt - slope_pull;
    const float cap = hold_grip * mass * gravity;
    along += std::clamp(hold, -cap, cap);
  } else {
    resist += rolling_resistance * mass * gravity;
    // Off the pedals the engine holds the bus back, fading out at walking pace where the hold takes over.
    if (throttle == 0.0f && brake == 0.0f)
      resist += std::max(engine_braking, 0.0f) * mass * clamp01(std::fabs(v_ahead) / speed_band);
    const float stop = mass * std::fabs(v_ahead) / dt;
    along -= std::copysign(std::min(resist, stop), v_ahead);
  }
  // Against a wall (a push from the side, not from below) the tyres give way: the wall's push
  // slides the bus along it and swings it parallel, rather than the grip and the turn's hold
  // fighting it until the bus stands pinned.
  const glm::vec3 push = rb->contact_push();
  const float wall = std::sqrt(std::max(0.0f, 1.0f - glm::dot(push, normal) * glm::dot(push, normal)));
  const float hold = glm::dot(push, push) > 0.5f ? 1.0f + (scraping_grip - 1.0f) * clamp01(wall * 2.0f) : 1.0f;
  // The rear wheels hold the bus to their line, so it turns about its rear axle as a bus does,
  // its nose swinging out, not its tail: steering away from a wall takes the nose off it.
  const float rear_arm = std::max(wheelbase, 0.0f) * 0.5f + rb->center_of_mass.z;
  const float v_slip = v_side - glm::dot(w, normal) * rear_arm;
  const float grip_share = std::min(1.0f, std::max(grip, 0.0f) * hold * dt);
  const float across = -mass * v_slip * grip_share / dt;
  rb->add_force((ahead * along + side * across) * share, centre);

  // Bicycle model: the body turns at speed / wheelbase * tan(steer angle) about its up axis.
  if (wheelbase > 0.01f) {
    // Pushing but held back (its nose on a wall or a corner), the steered wheels still walk the
    // nose round as at a crawl, so steering away frees the bus instead of leaving it pinned.
    float v_turn = v_ahead;
    if (throttle > 0.0f && v_ahead > -standstill && v_ahead < pinned_crawl) v_turn = pinned_crawl;
    else if (brake > 0.0f && v_ahead < standstill && v_ahead > -pinned_crawl) v_turn = -pinned_crawl;
    const float yaw_target = v_turn / wheelbase * std::tan(glm::radians(steer_angle_));
    const float yaw_now = glm::dot(w, up);
    // Scraping a wall, the wall swings the bus parallel unless the driver steers.
    const float steering = clamp01(std::fabs(in.steer) * 2.0f);
    const float turn = std::min(1.0f, yaw_response * (hold + (1.0f - hold) * steering) * dt);
    rb->add_torque(up * (yaw_inertia(*rb) * (yaw_target - yaw_now) * turn / dt * share));
  }
}

}  // namespace driving
