// The driving camera's check: the lens off every solid box, the road ahead over the bus's roof.
#include "frontends/headless/CameraCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "driving/Driving.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"

namespace headless {

namespace {
constexpr float kPi = 3.14159265f;
constexpr int straight_frames = 90;      // 1.5 s of heading kept to tell a straight
constexpr float straight_turn = 4.0f;    // degrees the heading may wander over them
constexpr float driving_speed = 10.0f;   // km/h forward, below which the bus is pulling off or stopping

// Radians from world +z towards +x: facing +z gives 0, facing +x gives pi/2. The result jumps
// between pi and -pi around -z, so two headings must be compared through a wrapped difference, as
// frame() does.
float heading_of(const engine::GameObject& o) {
  const glm::vec3 f = o.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return std::atan2(f.x, f.z);
}

const engine::GameObject* find_bus(engine::Scene& scene) {
  const engine::GameObject* bus = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!bus && o.tag == "Player" && o.is_live()) bus = &o;
  });
  return bus;
}

const engine::GameObject* find_rig(engine::Scene& scene) {
  const engine::GameObject* rig = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!rig && o.is_live() && o.get<driving::CameraRig>()) rig = &o;
  });
  return rig;
}

// Climbs the parent chain, starting with `o` itself. A null `bus` gives false, so without a bus no
// object is exempt from the gap.
bool part_of(const engine::GameObject* o, const engine::GameObject* bus) {
  for (; o; o = o->parent())
    if (o == bus) return true;
  return false;
}

std::string at(double time) {
  char t[32];
  std::snprintf(t, sizeof t, " at %.2f s", time);
  return t;
}
}  // namespace

// The half extents take the scale alone, since the rotation is kept apart. The abs keeps them
// positive under a mirroring scale, which distance_to() and crosses() rely on: size 2 at scale
// -1.5 gives 1.5.
std::vector<WorldBox> solid_boxes(const engine::GameObject& o) {
  std::vector<WorldBox> out;
  engine::for_each_solid_box(o, [&](const engine::BoxCollider& box) {
    out.push_back({glm::vec3(o.world_matrix() * glm::vec4(box.center, 1.0f)), o.rotation(),
                   glm::abs(box.size * 0.5f * o.world_scale())});
  });
  return out;
}

// Works in the box's own frame, where the faces line up with the axes. With half extents of 1, a
// point at local (4, 0.5, 5) sticks out by (3, 0, 4), so it is 5 m away.
float distance_to(const WorldBox& box, const glm::vec3& p) {
  const glm::vec3 local = glm::inverse(box.rotation) * (p - box.centre);
  return glm::length(glm::max(glm::abs(local) - box.half, glm::vec3(0.0f)));
}

// Clips the segment against the three pairs of faces; enter and leave are fractions of the way
// from `a` to `b`. With half 1 on an axis, going from -3 to 3 leaves 1/3 to 2/3. Starting inside
// or just touching counts as crossing.
bool crosses(const WorldBox& box, const glm::vec3& a, const glm::vec3& b) {
  const glm::quat inv = glm::inverse(box.rotation);
  const glm::vec3 la = inv * (a - box.centre), step = inv * (b - a);
  float enter = 0.0f, leave = 1.0f;
  for (int k = 0; k < 3; ++k) {
    // Nearly parallel to these two faces: dividing by the step would give huge or undefined
    // fractions, so the start alone decides.
    if (std::fabs(step[k]) < 1e-7f) {
      if (std::fabs(la[k]) > box.half[k]) return false;
      continue;
    }
    float t0 = (-box.half[k] - la[k]) / step[k], t1 = (box.half[k] - la[k]) / step[k];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

bool in_frame(const Lens& lens, const glm::vec3& p) {
  const glm::vec3 local = glm::inverse(lens.rotation) * (p - lens.position);
  if (local.z < lens.near_clip || local.z > lens.far_clip) return false;
  const float up = std::tan(lens.fov * 0.5f * kPi / 180.0f);
  // The frame grows with depth: at 60 degrees and 10 m it reaches 5.77 m up and, at 4:3, 7.70 m
  // sideways.
  return std::fabs(local.y) <= up * local.z && std::fabs(local.x) <= up * lens.aspect * local.z;
}

std::vector<glm::vec3> car_ahead(const engine::GameObject& bus, float ahead) {
  float front = 0.0f, base = 0.0f;
  bool any = false;
  for (const WorldBox& b : solid_boxes(bus)) {
    const glm::vec3 local = glm::inverse(bus.rotation()) * (b.centre - bus.position());
    const float f = local.z + b.half.z;
    // The first box sets the front outright, so a front behind the bus's origin is not replaced by
    // 0. Adding half.z works because solid_boxes() gives these boxes the bus's own rotation. With
    // no boxes the front stays at the origin.
    front = any ? std::max(front, f) : f;
    any = true;
  }
  if (const auto* vc = bus.get<driving::VehicleController>()) base = -vc->ride_height;
  std::vector<glm::vec3> out;
  for (float y : {0.75f, 1.5f})
    for (float x : {-0.9f, 0.0f, 0.9f}) out.push_back(bus.position() + bus.rotation() * glm::vec3(x, base + y, front + ahead));
  return out;
}

bool car_ahead_shows(const engine::GameObject& bus, const Lens& lens, float ahead, std::string& why) {
  const std::vector<WorldBox> own = solid_boxes(bus);
  for (const glm::vec3& p : car_ahead(bus, ahead)) {
    if (!in_frame(lens, p)) {
      why = "out of the frame";
      return false;
    }
    for (const WorldBox& b : own)
      if (crosses(b, lens.position, p)) {
        why = "hidden behind the bus";
        return false;
      }
  }
  return true;
}

std::string CameraCheck::frame(engine::Scene& scene, double time) {
  const engine::GameObject* rig = find_rig(scene);
  const auto* camera = rig ? rig->get<engine::Camera>() : nullptr;
  if (!camera || !camera->is_live()) {
    headings_.clear();
    return {};
  }
  const engine::GameObject* bus = find_bus(scene);
  // A bus spawned by a delayed call comes after the rig's update: the rig meets it on the next frame.
  const engine::ObjectId bus_id = bus ? bus->id() : 0;
  // The headings belong to one bus, so they start over when it changes, appears or goes.
  if (bus_id != bus_id_) {
    bus_id_ = bus_id;
    headings_.clear();
    return {};
  }
  const glm::vec3 eye = rig->position();
  // In the driver's seat the lens is inside the bus by design; every other box it keeps off.
  const bool seat = driving::CameraRig::view == driving::CameraRig::driver;
  std::string fault;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!fault.empty() || !o.is_live() || (seat && part_of(&o, bus))) return;
    for (const WorldBox& b : solid_boxes(o)) {
      const float d = distance_to(b, eye);
      if (d >= gap) continue;
      char what[48];
      std::snprintf(what, sizeof what, "%.2f m from ", d);
      fault = "the camera was " + (d <= 0.0f ? std::string("inside ") : std::string(what)) + o.path() + at(time);
      return;
    }
  });
  if (!fault.empty()) return fault;

  // The car ahead: only while the player drives the bus on along a straight, in a chase view.
  const auto* body = bus ? bus->get<engine::RigidBody>() : nullptr;
  const auto* vc = bus ? bus->get<driving::VehicleController>() : nullptr;
  if (!body || !vc || body->kinematic() || !driving::controls_live() || seat || vc->current_speed() < driving_speed) {
    headings_.clear();
    return {};
  }
  headings_.push_back(heading_of(*bus));
  if (headings_.size() > straight_frames) headings_.pop_front();
  if (headings_.size() < straight_frames) return {};
  float lo = 0.0f, hi = 0.0f;
  for (float h : headings_) {
    // The remainder wraps the difference: 179 against -179 degrees gives -2, not 358. The newest
    // heading differs from itself by 0, so starting lo and hi at 0 does not widen the spread.
    const float turn = std::remainder(h - headings_.back(), 2.0f * kPi);
    lo = std::min(lo, turn);
    hi = std::max(hi, turn);
  }
  if ((hi - lo) * 180.0f / kPi > straight_turn) return {};
  // Counted before the look, so frames on which the car fails to show are included.
  ++seen_ahead_;
  const Lens lens{eye, rig->rotation(), camera->fov, 4.0f / 3.0f, camera->near_clip, camera->far_clip};
  std::string why;
  if (car_ahead_shows(*bus, lens, ahead, why)) return {};
  char head[64];
  std::snprintf(head, sizeof head, "a car %.0f m ahead was ", ahead);
  return head + why + at(time);
}

}  // namespace headless
