// The level pilot: the route from the level's markers and zones in road order, legs from stop to
// stop, a look down the way for obstacles, and the keys chosen as a player at a keyboard would.
#include "driving/LevelPilot.h"

#include "driving/RouteMarkers.h"
#include "driving/StuckRescue.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Render.h"

namespace driving {

namespace {
constexpr float kmh_per_ms = 3.6f;
constexpr float still = 1.5f;          // km/h: stood still
constexpr float pinned_after = 1.0f;   // s pushing without moving before backing off
constexpr float back_for = 2.5f;       // s of backing off
constexpr float jump = 8.0f;           // m in one step: the game placed the bus
constexpr float probe_step = 6.0f;     // m between the points of the look down the way
constexpr float give_room_after = 3.0f;   // s stood nose to nose before backing off a little
constexpr float give_room_within = 10.0f; // m: that near
constexpr float give_room_for = 1.5f;     // s of backing off
constexpr float bus_half_width = 1.4f;  // m either side of where the bus is that must be clear
constexpr float anticipation = 0.5f;   // of its late view a human makes up by reckoning
constexpr float human_aim = 1.8f;      // a person looks further down the road than a step ahead
constexpr float near_width = 3.0f;     // m either side of the bus a human watches things beside its way
constexpr float focus_for = 2.0f;      // s a human keeps to the lane's middle after seeing one
constexpr float focus_settle = 0.6f;   // s in which its idea of the lane comes back to the middle
constexpr float human_slowing = 2.2f;  // m/s² planned ahead of turns and stops: it brakes late and harder
constexpr float drift_change = 0.35f;  // m/s per √s: how restlessly a person's idea of the lane moves
constexpr float drift_most = 0.35f;    // m/s: the fastest it drifts across

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

void stops_under(const engine::GameObject& o, std::vector<const engine::GameObject*>& out) {
  for (const engine::GameObject* c : o.children()) {
    if (c->destroyed()) continue;
    if (c->tag == "Pick" || c->tag == "Drop") out.push_back(c);
    stops_under(*c, out);
  }
}

// Something a careful driver stops for: traffic, a moving or closing obstacle, a failing one.
bool in_the_way(const engine::GameObject* o) {
  for (int up = 0; o && up < 4; ++up, o = o->parent()) {
    if (o->tag == "Player") return false;
    if (o->tag == "Fail_Drive" || o->tag == "Car") return true;
    if (o->get<engine::RigidBody>()) return true;
    if (const auto* a = o->get<engine::Animator>(); a && a->enabled()) return true;
  }
  return false;
}
}  // namespace

LevelPilot::LevelPilot(bool keys, bool human, std::uint32_t seed)
    : keys_(keys || human), human_(human), random_(seed) {
  if (keys_) autopilot_.corner_grip = 1.3f;
  if (human_) {
    autopilot_.slowing = human_slowing;
    // A person looks further down the road than a step ahead, and takes its bends a little quicker.
    autopilot_.aim = human_aim;
    autopilot_.corner_grip = 1.8f;
  }
}

BusState LevelPilot::perceive(const BusState& now, float dt) {
  seen_.push_back(now);
  const auto behind = static_cast<std::size_t>(std::lround(late / std::max(dt, 1e-4f)));
  while (seen_.size() > behind + 1) seen_.pop_front();
  // It sees the bus as it was `late` ago and, as people do, reckons on half of where it has gone
  // since: its steering still comes late enough to overshoot, but not to weave.
  BusState seen = seen_.front();
  const BusState& last = seen_.back();
  seen.position += (last.position - seen.position) * anticipation;
  seen.forward = glm::normalize(seen.forward + (last.forward - seen.forward) * anticipation);
  seen.speed += (last.speed - seen.speed) * anticipation;
  // The lane it aims at wanders: a random walk in its drift, held within `wander` to either side.
  std::normal_distribution<float> kick(0.0f, drift_change * std::sqrt(dt));
  lane_drift_ = std::clamp(lane_drift_ + kick(random_), -drift_most, drift_most);
  lane_error_ += lane_drift_ * dt;
  if (focus_ > 0.0f) {
    lane_drift_ = 0.0f;
    lane_error_ *= std::exp(-dt / focus_settle);
  }
  if (std::fabs(lane_error_) > wander) {
    lane_error_ = std::copysign(wander, lane_error_);
    lane_drift_ = -lane_drift_ * 0.5f;
  }
  glm::vec3 f = flat(seen.forward);
  f = glm::length(f) > 1e-3f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 right(f.z, 0.0f, -f.x);
  // Believing itself this far left of where it is, it steers the bus this far right of the lane.
  seen.position -= right * lane_error_;
  return seen;
}

void LevelPilot::press_rescue(engine::Scene& scene) {
  StuckRescue* offered = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    if (offered || !o.is_live()) return;
    if (auto* r = o.get<StuckRescue>(); r && r->is_live())
      if (const engine::GameObject* b = r->button.get(); b && b->is_live()) offered = r;
  });
  if (!offered) return;
  offered->back_on_road();
  ++rescues_;
}

void LevelPilot::let_go() {
  pressed_ = {};
  DriveKeys::held = {};
  DriveInput::keyboard = {};
}

void LevelPilot::plan(engine::Scene& scene, const engine::GameObject& bus) {
  planned_ = true;
  route_.clear();
  autopilot_.clear();
  const RouteMarkers markers = RouteMarkers::of(scene);
  const glm::vec3 here = flat(bus.position());
  if (markers.empty()) {
    // No markers: straight on along the bus's heading, to a stop a good way ahead.
    glm::vec3 f = flat(bus.rotation() * glm::vec3(0.0f, 0.0f, 1.0f));
    f = glm::length(f) > 1e-3f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
    route_.push_back({here + f * 100.0f, 100.0f, false});
    next_leg();
    return;
  }
  for (const RouteMarkers::Marker& m : markers.markers()) route_.push_back({m.at, m.arc, false});
  if (markers.level()) {
    std::vector<const engine::GameObject*> stops;
    stops_under(*markers.level(), stops);
    for (const engine::GameObject* z : stops)
      route_.push_back({flat(z->position()), markers.arc_of(z->position()), true});
  }
  std::stable_sort(route_.begin(), route_.end(), [](const Mark& a, const Mark& b) { return a.arc < b.arc; });
  const float from = markers.arc_of(here) + 1.0f;
  std::erase_if(route_, [&](const Mark& m) { return m.arc <= from; });
  next_leg();
}

void LevelPilot::next_leg() {
  // Up to and including the next stop: the autopilot comes to rest at a leg's last point.
  leg_ends_at_stop_ = false;
  stood_ = 0.0f;
  while (!route_.empty()) {
    const Mark m = route_.front();
    route_.erase(route_.begin());
    autopilot_.add(m.at, cruise_kmh);
    if (m.stop) {
      leg_ends_at_stop_ = true;
      break;
    }
  }
}

float LevelPilot::off_line(const engine::GameObject& bus, const BusState& state) const {
  const glm::vec3 a = autopilot_.ahead(state, 0.0f), b = autopilot_.ahead(state, 4.0f);
  const glm::vec3 seg = b - a;
  if (glm::length(seg) < 0.1f) return 0.0f;
  const glm::vec3 side = glm::normalize(glm::vec3(seg.z, 0.0f, -seg.x));
  return glm::dot(flat(bus.position()) - flat(a), side);
}

bool LevelPilot::blocked(engine::Scene& scene, const engine::GameObject& bus, const BusState& state, float shift,
                         float half_width, float* distance) const {
  const float v = std::max(state.speed, 0.0f) / kmh_per_ms;
  const float range = std::clamp(v * v / (2.0f * 3.0f) + 9.0f, 10.0f, 45.0f);
  const auto* body = bus.get<engine::RigidBody>();
  const float ground = bus.position().y;
  // Along the way itself, from abreast of the bus's front: in a turn a line straight ahead would
  // sweep across the other lane and see its traffic as in the way.
  glm::vec3 a = autopilot_.ahead(state, 4.0f);
  for (float d = probe_step; d <= range + 1e-3f; d += probe_step) {
    glm::vec3 b = autopilot_.ahead(state, d + 4.0f);
    const glm::vec3 seg = b - a;
    if (glm::length(seg) < 0.1f) break;
    const glm::vec3 side = glm::normalize(glm::vec3(seg.z, 0.0f, -seg.x));
    for (float across : {-half_width, 0.0f, half_width})
      for (float height : {0.8f, 1.3f, 2.2f}) {
        const float lateral = across + shift;
        const glm::vec3 lift(0.0f, ground + height, 0.0f);
        const auto hit = scene.physics().raycast(a + side * lateral + lift, b + side * lateral + lift, body);
        if (hit && in_the_way(hit->object)) {
          if (distance) *distance = glm::length(flat(hit->point - bus.position()));
          return true;
        }
      }
    a = b;
  }
  return false;
}

DriveInput LevelPilot::decide(engine::Scene& scene, const engine::GameObject& bus, const BusState& state, float dt) {
  const float kmh = std::fabs(state.speed);
  if (backing_ > 0.0f) {
    // Pinned: back off with the wheels the other way, then try again.
    backing_ -= dt;
    doing_ = "backing off";
    DriveInput in = autopilot_.drive(state);
    return {0.0f, 1.0f, in.steer > 0.0f ? -1.0f : 1.0f};
  }
  if (autopilot_.arrived() && kmh < still) {
    stood_ += dt;
    if (!leg_ends_at_stop_ && route_.empty()) {
      doing_ = "at the end of the route";
      return {};
    }
    doing_ = "at a stop";
    if (stood_ < dwell) return {};
    if (blocked(scene, bus, state)) {
      doing_ = "waiting for the way to clear";
      return {};
    }
    next_leg();
  }
  DriveInput in = autopilot_.drive(state);
  doing_ = "driving";
  lateral_error_ = off_line(bus, state);
  if (float in_the_way_at = 1e9f; blocked(scene, bus, state, 0.0f, 1.1f, &in_the_way_at)) {
    doing_ = "waiting for the way to clear";
    pinned_ = 0.0f;
    // Stood nose to nose with something that waits too (a car coming the other way that the
    // bus is holding still): back off a little, as a driver gives room.
    waited_ = kmh < still ? waited_ + dt : 0.0f;
    if (waited_ > give_room_after && in_the_way_at < give_room_within) {
      waited_ = 0.0f;
      backing_ = give_room_for;
    }
    return {0.0f, kmh > still ? 1.0f : 0.0f, in.steer};
  }
  waited_ = 0.0f;
  // Wandered off its line (a person now and then does), what stands in front of the bus itself
  // counts too: it brakes for it as for anything in its way.
  if (const float shift = off_line(bus, state); std::fabs(shift) > 0.8f && blocked(scene, bus, state, shift, bus_half_width)) {
    doing_ = "braking for what is in front";
    pinned_ = 0.0f;
    return {0.0f, kmh > still ? 1.0f : 0.0f, in.steer};
  }
  if (in.throttle > 0.3f && kmh < still) {
    pinned_ += dt;
    if (pinned_ > pinned_after) {
      pinned_ = 0.0f;
      backing_ = back_for;
    }
  } else {
    pinned_ = 0.0f;
  }
  return in;
}

void LevelPilot::press(const DriveInput& want, const BusState& state, float dt) {
  if (!keys_) {
    DriveInput::keyboard = want;
    return;
  }
  DriveInput::keyboard = {};
  since_decision_ += dt;
  if (since_decision_ + 1e-4f >= reaction) {
    since_decision_ = 0.0f;
    const float v = std::fabs(state.speed) / kmh_per_ms;
    pressed_.gas = want.throttle > 0.3f;
    // Brake only while rolling forward, or when backing off is meant: held at a standstill it reverses.
    pressed_.brake = want.brake > 0.3f && (v > 1.2f || backing_ > 0.0f);
    // The key whose ramp over the coming interval comes nearest the steering wanted.
    int best = 0;
    float best_err = 1e9f;
    const int frames = std::max(1, static_cast<int>(std::lround(reaction / std::max(dt, 1e-4f))));
    for (int dir : {0, -1, 1}) {
      SteerRamp trial = ramp_;
      float sum = 0.0f;
      for (int f = 0; f < frames; ++f) sum += trial.update(dir, dt, state.speed);
      const float err = std::fabs(sum / static_cast<float>(frames) - want.steer);
      if (err < best_err - 1e-4f) {
        best_err = err;
        best = dir;
      }
    }
    pressed_.left = best < 0;
    pressed_.right = best > 0;
  }
  DriveKeys::held = pressed_;
  ramp_.update((pressed_.right ? 1 : 0) - (pressed_.left ? 1 : 0), dt, state.speed);
}

void LevelPilot::before_step(engine::Scene& scene, float dt) {
  engine::GameObject* bus = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!bus && o.tag == "Player" && o.is_live()) bus = &o;
  });
  const auto* vc = bus ? bus->get<VehicleController>() : nullptr;
  const auto* rb = bus ? bus->get<engine::RigidBody>() : nullptr;
  if (!vc || !rb || rb->kinematic() || !controls_live()) {
    // A staged scene has the bus: hands off, and a fresh look at the route when it is given back.
    held_ = true;
    ramp_.reset();
    let_go();
    doing_ = bus ? "waiting while the game has the controls" : "waiting for the bus";
    return;
  }
  if (human_) press_rescue(scene);
  const glm::vec3 pos = bus->position();
  if (held_ || glm::length(flat(pos - last_position_)) > jump) {
    held_ = false;
    backing_ = pinned_ = 0.0f;
    seen_.clear();
    plan(scene, *bus);
  }
  last_position_ = pos;

  BusState state;
  state.position = pos;
  state.forward = bus->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  state.speed = vc->current_speed();
  state.wheelbase = vc->wheelbase;
  state.steer_limit = vc->steer_limit(std::fabs(state.speed) / kmh_per_ms);
  if (human_) {
    // Something close beside its way (a parked car, road works): a person stops wandering and
    // keeps to the lane's middle until it is past.
    if (blocked(scene, *bus, state, off_line(*bus, state), near_width)) focus_ = focus_for;
    focus_ = std::max(focus_ - dt, 0.0f);
    // Its eyes further down the road cut corners, which past road works would clip them.
    autopilot_.aim = focus_ > 0.0f ? 1.2f : human_aim;
    state = perceive(state, dt);
  }
  press(decide(scene, *bus, state, dt), state, dt);
}

}  // namespace driving
