// The driving camera rig: eases towards a point behind and above the player's bus with its heading
// lagging the bus's, pulls in before a solid object, or sits in the driver's seat.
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

int CameraRig::view = CameraRig::chase;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float lens_radius = 0.4f;   // the rays stand this far apart, so the lens's edges stay out too
constexpr float ease_out = 2.0f;      // 1/s: how quickly it goes back out once the way is clear
constexpr float nearest = 1.0f;       // m from the pivot it never pulls in past

float heading_of(const engine::GameObject& o) {
  const glm::vec3 f = o.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return (f.x * f.x + f.z * f.z) > 1e-6f ? std::atan2(f.x, f.z) : 0.0f;
}
float wrap(float a) { return std::remainder(a, 2.0f * kPi); }
}  // namespace

void CameraRig::describe(engine::Describe<CameraRig>& d) {
  d.field("distance", &CameraRig::distance)
      .field("height", &CameraRig::height)
      .field("look_height", &CameraRig::look_height)
      .field("stiffness", &CameraRig::stiffness)
      .field("turn_stiffness", &CameraRig::turn_stiffness)
      .field("far_distance", &CameraRig::far_distance)
      .field("far_height", &CameraRig::far_height)
      .field("clearance", &CameraRig::clearance)
      .static_field("view", &CameraRig::view);
}

void CameraButton::describe(engine::Describe<CameraButton>& d) { d.method("next_view", &CameraButton::next_view); }

engine::GameObject* CameraRig::find_target() {
  if (engine::GameObject* o = engine::find_object(target_); o && o->is_live() && o->tag == "Player") return o;
  engine::GameObject* found = nullptr;
  scene().for_each_object([&found](engine::GameObject& o) {
    if (!found && o.tag == "Player" && o.is_live()) found = &o;
  });
  target_ = found ? found->id() : 0;
  return found;
}

void CameraRig::aim(const engine::GameObject& target, float yaw, glm::vec3& place, glm::vec3& look) const {
  // Behind along the view's heading on the level, so the view does not pitch and roll with the body.
  const glm::vec3 ahead(std::sin(yaw), 0.0f, std::cos(yaw));
  const bool far = view == far_chase;
  const glm::vec3 at = target.position();
  place = at - ahead * (far ? far_distance : distance) + glm::vec3(0.0f, far ? far_height : height, 0.0f);
  look = at + glm::vec3(0.0f, look_height, 0.0f);
}

void CameraRig::look_from(const glm::vec3& place, const glm::vec3& look) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 dir = look - place;
  object().set_position(place);
  // Straight above or below the target the view has no defined roll: keep the last one.
  if (glm::dot(dir, dir) < 1e-8f) return;
  const glm::vec3 n = glm::normalize(dir);
  if (glm::dot(glm::cross(n, up), glm::cross(n, up)) < 1e-8f) return;
  object().set_rotation(glm::quatLookAtLH(n, up));  // local +z along the view, +y up
}

float CameraRig::clear_share(const engine::GameObject& target, const glm::vec3& pivot, const glm::vec3& place) const {
  const glm::vec3 way = place - pivot;
  const float len = glm::length(way);
  if (len < 1e-3f) return 1.0f;
  const glm::vec3 dir = way / len;
  glm::vec3 side = glm::cross(dir, glm::vec3(0.0f, 1.0f, 0.0f));
  side = glm::dot(side, side) > 1e-6f ? glm::normalize(side) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 rise = glm::cross(side, dir);
  const auto* body = target.get<engine::RigidBody>();
  // A bundle of rays, as a sphere the size of the lens swept out from the bus would be.
  const glm::vec3 offsets[] = {glm::vec3(0.0f), side * lens_radius, -side * lens_radius, rise * lens_radius,
                               -rise * lens_radius};
  float clear = len;
  for (const glm::vec3& o : offsets)
    if (const auto hit = scene().physics().raycast(pivot + o, place + o, body))
      clear = std::min(clear, hit->distance);
  if (clear >= len) return 1.0f;
  return std::clamp((clear - std::max(clearance, 0.0f)) / len, std::min(nearest / len, 1.0f), 1.0f);
}

void CameraRig::place_at(const engine::GameObject& target, const glm::vec3& place, const glm::vec3& look, float dt) {
  const glm::vec3 pivot = look;
  const float share = clear_share(target, pivot, place);
  // In at once, so the lens never enters a wall; back out gently once the way is clear.
  if (share < pull_ || dt <= 0.0f)
    pull_ = share;
  else
    pull_ += (share - pull_) * (1.0f - std::exp(-ease_out * dt));
  look_from(pivot + (place - pivot) * pull_, look);
}

void CameraRig::sit_in(const engine::GameObject& target) {
  // The driver's eyes: left of the middle, near the top and just behind the front of the body boxes.
  glm::vec3 lo(-1.2f, 0.0f, -5.0f), hi(1.2f, 2.8f, 5.0f);
  bool any = false;
  for (const auto& c : target.components()) {
    const auto* box = dynamic_cast<const engine::BoxCollider*>(c.get());
    if (!box || box->trigger || !box->enabled()) continue;
    const glm::vec3 a = box->center - box->size * 0.5f, b = box->center + box->size * 0.5f;
    lo = any ? glm::min(lo, a) : a;
    hi = any ? glm::max(hi, b) : b;
    any = true;
  }
  const glm::vec3 eye_local((lo.x - hi.x) * 0.22f, hi.y - 0.75f, hi.z - 0.6f);
  object().set_position(target.position() + target.rotation() * (eye_local * target.local_scale()));
  const glm::quat level = glm::angleAxis(heading_of(target), glm::vec3(0.0f, 1.0f, 0.0f));
  object().set_rotation(level * glm::angleAxis(glm::radians(6.0f), glm::vec3(1.0f, 0.0f, 0.0f)));  // a little down
}

void CameraRig::snap() {
  engine::GameObject* target = find_target();
  if (!target) return;
  shown_view_ = view;
  if (view == driver) {
    sit_in(*target);
    return;
  }
  yaw_ = heading_of(*target);
  glm::vec3 place, look;
  aim(*target, yaw_, place, look);
  follow_ = place;
  pull_ = 1.0f;
  place_at(*target, place, look, 0.0f);
}

void CameraRig::update() {
  const engine::ObjectId had = target_;
  engine::GameObject* target = find_target();
  if (!target) return;
  // A new bus (a level start, a respawn) or another view: cut to it rather than fly across the map.
  if (target_ != had || shown_view_ != view) {
    snap();
    return;
  }
  // Scaled time, so a paused game holds the view still.
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  if (view == driver) {
    sit_in(*target);
    return;
  }
  yaw_ = wrap(yaw_ + wrap(heading_of(*target) - yaw_) * (1.0f - std::exp(-std::max(turn_stiffness, 0.0f) * dt)));
  glm::vec3 place, look;
  aim(*target, yaw_, place, look);
  const float follow = 1.0f - std::exp(-std::max(stiffness, 0.0f) * dt);
  follow_ += (place - follow_) * follow;
  place_at(*target, follow_, look, dt);
}

}  // namespace driving
