// The traffic driver: pure pursuit along its lane, a speed kept to what is ahead and to the bends,
// pulling round a long hold-up, and the way round from the street's end to its start.
#include "driving/TrafficDriver.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Driving.h"
#include "driving/Street.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace driving {

namespace {
constexpr float braking = 3.0f;       // m/s² it plans to stop with
constexpr float look_every = 0.1f;    // s between looks ahead
constexpr float probe_step = 6.0f;    // m between the points of its look along the lane
constexpr float bend_grip = 2.0f;     // m/s² of sideways acceleration it takes bends with
constexpr float end_margin = 6.0f;    // m short of the street's end that it leaves
constexpr float leave_unseen = 25.0f; // m from the bus it must be to turn off the street
constexpr float entry_clear = 14.0f;  // m around its way in that must be free of cars
constexpr float unseen = 40.0f;       // m from the bus that the way round must be, both ends
constexpr float pull_round_after = 5.0f;  // s held up before it pulls round
constexpr float bus_clear = 250.0f;   // m of the other lane ahead that must be free of the bus to pull out
constexpr float pass_length = 32.0f;  // m it drives in the other lane when it pulls round
constexpr float crossing = 0.6f;      // 1/s: how quickly it moves across to another lane
constexpr float bend_watch = 60.0f;   // m ahead it looks for a bend the bus is at
constexpr float bend_wait = 30.0f;    // m short of such a bend it waits
constexpr float bend_busy = 36.0f;    // m from the bend within which the bus holds it up
constexpr float oncoming_watch = 70.0f;  // m ahead it watches for the bus coming at it in its lane
constexpr float oncoming_wait = 26.0f;   // m short of such a bus it holds back
constexpr float oncoming_width = 2.0f;   // m from its lane's middle that counts as in its lane
constexpr float standoff_for = 8.0f;     // s held up with the bus standing close before it gives up its place
constexpr float standoff_near = 25.0f;   // m: that close
constexpr float boxed_in_for = 4.0f;     // s boxed in nose to nose with the bus before it turns off
constexpr float give_way_range = 30.0f;  // m within which it backs off from the bus coming at it

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
glm::vec3 unit(glm::vec3 v) { return glm::dot(v, v) > 1e-8f ? glm::normalize(v) : glm::vec3(0.0f, 0.0f, 1.0f); }


std::vector<TrafficDriver*> g_all;
}  // namespace

TrafficDriver::TrafficDriver() { g_all.push_back(this); }
TrafficDriver::~TrafficDriver() { std::erase(g_all, this); }
const std::vector<TrafficDriver*>& TrafficDriver::all() { return g_all; }

void TrafficDriver::describe(engine::Describe<TrafficDriver>& d) {
  d.field("street", &TrafficDriver::street)
      .field("way", &TrafficDriver::way)
      .field("speed", &TrafficDriver::speed)
      .field("gap", &TrafficDriver::gap)
      .field("stand_off", &TrafficDriver::stand_off);
}

float TrafficDriver::clear_ahead(const glm::vec3& from, float range, float lateral, bool* bus, bool* passable) const {
  if (bus) *bus = false;
  if (passable) *passable = true;
  const auto* body = object().get<engine::RigidBody>();
  const engine::GameObject* st_obj = street.get();
  const Street* st = st_obj ? st_obj->get<Street>() : nullptr;
  if (!st) return range;
  // Along the lane itself, not straight on: at a corner a line straight ahead would find the houses.
  float s = st->along(from);
  const float y = from.y;
  glm::vec3 a = from;
  float run = 0.0f;
  // No further than the street's end, where it turns off: what stands beyond is not in its way.
  const float to_end = (way > 0 ? st->length() - s : s) - end_margin - 1.0f;
  const float look = std::min(range, std::max(to_end, 0.0f));
  for (float d = probe_step; run < look; d += probe_step) {
    glm::vec3 b = st->at(s + static_cast<float>(way) * std::min(d, to_end), lane_);
    b.y = y;
    const glm::vec3 seg = b - a;
    const float len = glm::length(seg);
    if (len < 0.1f) break;
    const glm::vec3 side = glm::normalize(glm::vec3(seg.z, 0.0f, -seg.x));
    for (float across : {-lateral, 0.0f, lateral}) {
      const glm::vec3 o = side * across;
      if (const auto hit = scene().physics().raycast(a + o, b + o, body)) {
        for (const engine::GameObject* h = hit->object; h; h = h->parent()) {
          if (bus && h->tag == "Player") *bus = true;
          if (passable && h->get<TrafficDriver>()) *passable = false;
        }
        return std::min(range, run + hit->distance);
      }
    }
    run += len;
    a = b;
  }
  return range;
}

bool TrafficDriver::other_lane_clear(const Street& st, float s, float length) const {
  // No car of the other lane coming within twice the length: it would meet this one head on.
  for (const TrafficDriver* other : all()) {
    if (other == this || !other->is_live() || other->way == way || other->street.get() != street.get()) continue;
    const float ahead = (st.along(other->object().position()) - s) * static_cast<float>(way);
    if (ahead > -length * 0.5f && ahead < length * 2.0f) return false;
  }
  // Nor the bus in that lane: it drives fast, and the look along the lane below is short. (The
  // bus standing in this car's own lane is what it pulls round.)
  if (const engine::GameObject* bus = find_player(scene())) {
    float side = 0.0f;
    const float ahead = (st.along(bus->position(), &side) - s) * static_cast<float>(way);
    const bool over_there = side * static_cast<float>(way) < 0.5f && std::fabs(side) < st.width * 0.5f + 2.0f;
    if (ahead > -length * 0.5f && ahead < bus_clear && over_there) return false;
  }
  const auto* body = object().get<engine::RigidBody>();
  const float other = -static_cast<float>(way) * st.lane_offset();
  glm::vec3 back = st.at(s - static_cast<float>(way) * length * 0.5f, other);
  glm::vec3 front = st.at(s + static_cast<float>(way) * length, other);
  const float y = object().position().y + 0.9f;
  back.y = front.y = y;
  return !scene().physics().raycast(back, front, body);
}

void TrafficDriver::come_round(VehicleController& vc, engine::RigidBody& rb, const engine::GameObject* bus) {
  // Turns off the street out of sight. With the bus close by (at a last stop near the end) it
  // waits there instead.
  if (bus && glm::length(flat(bus->position() - object().position())) < leave_unseen) {
    vc.driven = {0.0f, vc.current_speed() > 0.5f ? 1.0f : 0.0f, 0.0f};
    return;
  }
  turn_off(vc, rb);
}

void TrafficDriver::turn_off(VehicleController& vc, engine::RigidBody& rb) {
  rb.set_velocity(glm::vec3(0.0f));
  vc.driven = {};
  waiting_ = true;
  blocked_for_ = 0.0f;
  boxed_in_ = 0.0f;
  object().set_active(false);
}

bool TrafficDriver::come_back() {
  const engine::GameObject* st_obj = street.get();
  const Street* st = st_obj && st_obj->is_live() ? st_obj->get<Street>() : nullptr;
  if (!waiting_ || !st) return false;
  const float entry_s = way > 0 ? end_margin * 0.5f : st->length() - end_margin * 0.5f;
  const glm::vec3 entry = st->at(entry_s, static_cast<float>(way) * st->lane_offset());
  if (const engine::GameObject* bus = find_player(scene()); bus && glm::length(flat(bus->position() - entry)) < unseen)
    return false;
  for (const TrafficDriver* other : all())
    if (other != this && other->is_live() && glm::length(flat(other->object().position() - entry)) < entry_clear)
      return false;
  glm::vec3 dir;
  st->at(entry_s, 0.0f, &dir);
  dir *= static_cast<float>(way);
  object().set_position(entry + glm::vec3(0.0f, 0.3f, 0.0f));
  object().set_rotation(glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0.0f, 1.0f, 0.0f)));
  waiting_ = false;
  lane_ = static_cast<float>(way) * st->lane_offset();
  passing_ = 0.0f;
  blocked_for_ = 0.0f;
  since_look_ = 1e9f;
  object().set_active(true);
  return true;
}

void TrafficDriver::update() {
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  auto* vc = object().get<VehicleController>();
  auto* rb = object().get<engine::RigidBody>();
  const engine::GameObject* st_obj = street.get();
  const Street* st = st_obj && st_obj->is_live() ? st_obj->get<Street>() : nullptr;
  if (!vc || !rb || !st) return;
  if (rb->kinematic()) {
    // Held still: it adds nothing, and looks afresh once let go.
    vc->driven = {};
    moving_ = false;
    since_look_ = 1e9f;
    return;
  }
  const glm::vec3 pos = object().position();
  const glm::vec3 fwd = unit(flat(object().rotation() * glm::vec3(0.0f, 0.0f, 1.0f)));
  const glm::vec3 right(fwd.z, 0.0f, -fwd.x);
  const float s = st->along(pos);
  const float v = vc->current_speed() / 3.6f;
  moving_ = v > 1.5f;
  const float w = static_cast<float>(way);
  if (!placed_lane_) {
    lane_ = w * st->lane_offset();
    placed_lane_ = true;
  }
  const engine::GameObject* bus = find_player(scene());
  if ((way > 0 && s > st->length() - end_margin) || (way < 0 && s < end_margin)) {
    come_round(*vc, *rb, bus);
    return;
  }

  // Its lane, or the other one while it pulls round; it moves across gently, and back at once
  // when something comes at it there.
  if (passing_ > 0.0f) passing_ -= std::max(v, 0.0f) * dt;
  if (passing_ > 0.0f && since_look_ >= look_every && !other_lane_clear(*st, s, 15.0f)) passing_ = 0.0f;
  const float want_lane = w * st->lane_offset() * (passing_ > 0.0f ? -1.0f : 1.0f);
  lane_ += (want_lane - lane_) * std::min(1.0f, crossing * dt);

  // Pure pursuit from the rear axle to a point of its lane ahead.
  DriveInput in;
  // A short look round a bend, so it keeps its own side of the road there rather than cut across.
  float look = std::clamp(4.0f + v * 0.5f, 5.0f, 14.0f);
  if (const float b = st->bend_ahead(s - w * 8.0f, way, 24.0f, 0.2f); b >= 0.0f) look = 5.0f;
  const glm::vec3 target = st->at(s + w * look, lane_);
  const glm::vec3 to = flat(target - (pos - fwd * (vc->wheelbase * 0.5f)));
  const float x = glm::dot(to, right), z = glm::dot(to, fwd);
  const float d2 = std::max(x * x + z * z, 1e-3f);
  if (z <= 0.0f) {
    in.steer = x >= 0.0f ? 1.0f : -1.0f;
  } else {
    const float wheels = glm::degrees(std::atan(2.0f * x / d2 * vc->wheelbase));
    in.steer = std::clamp(wheels / std::max(vc->steer_limit(std::fabs(v)), 0.5f), -1.0f, 1.0f);
  }

  // Its speed: the street's, slower in the bends ahead, and what the way ahead leaves it.
  float allowed = std::max(speed, 0.0f);
  glm::vec3 here_way, on_way;
  st->at(s, 0.0f, &here_way);
  st->at(s + w * 20.0f, 0.0f, &on_way);
  const float bend = std::acos(std::clamp(glm::dot(here_way, on_way), -1.0f, 1.0f));
  if (bend > 0.15f) allowed = std::min(allowed, std::sqrt(bend_grip * 20.0f / bend));
  // A bend the bus is at: the bus swings wide through it, across this car's lane, so it waits
  // short of the bend until the bus is through.
  if (const float bend_at = st->bend_ahead(s, way, bend_watch); bend_at > bend_wait) {
    const glm::vec3 corner = st->at(s + w * bend_at, 0.0f);
    if (bus && glm::length(flat(bus->position() - corner)) < bend_busy) {
      const float room = std::max(bend_at - bend_wait, 0.0f);
      allowed = std::min(allowed, std::sqrt(2.0f * braking * room));
      if (room < 1.0f) allowed = 0.0f;
    }
  }
  // The bus in its lane coming at it (round road works, out of a bend): it holds back well short,
  // since the bus must come through there, and goes on once the bus is back in its own lane.
  if (bus) {
    float bus_right = 0.0f;
    const float bus_ahead = (st->along(bus->position(), &bus_right) - s) * w;
    const bool in_lane = std::fabs(bus_right - w * st->lane_offset()) < oncoming_width;
    const bool facing = glm::dot(flat(bus->rotation() * glm::vec3(0.0f, 0.0f, 1.0f)), here_way) * w < -0.5f;
    if (in_lane && facing && bus_ahead > 0.0f && bus_ahead < oncoming_watch) {
      const float room = std::max(bus_ahead - oncoming_wait, 0.0f);
      allowed = std::min(allowed, room < 1.0f ? 0.0f : std::sqrt(2.0f * braking * room));
    }
  }
  const float range = v * v / (2.0f * braking) + v * gap + stand_off + 12.0f;
  since_look_ += dt;
  if (since_look_ >= look_every) {
    since_look_ = 0.0f;
    const glm::vec3 bumper = pos + fwd * 2.4f + glm::vec3(0.0f, 0.8f, 0.0f);
    ahead_ = clear_ahead(bumper, range, 0.85f, &ahead_is_bus_, &ahead_passable_);
  }
  if (ahead_ < range) {
    const float room = std::max(ahead_ - stand_off, 0.0f);
    allowed = std::min(allowed, std::min(std::sqrt(2.0f * braking * room), room / std::max(gap, 0.1f)));
  }
  const float err = allowed - v;
  if (err > 0.0f) in.throttle = std::clamp(err / 2.0f, 0.0f, 1.0f);
  else if (err < -0.4f && v > 0.4f) in.brake = std::clamp(-err / 3.0f, 0.25f, 1.0f);

  // The bus coming at it in its lane (round road works, or a turn swung wide): it backs off out of
  // the bus's way, as a driver gives way, rather than stand nose to nose with it.
  if (ahead_is_bus_ && ahead_ < give_way_range && v < 1.0f) {
    if (bus && glm::dot(flat(bus->rotation() * glm::vec3(0.0f, 0.0f, 1.0f)), fwd) < -0.2f) {
      const auto* body = object().get<engine::RigidBody>();
      const glm::vec3 tail = pos - fwd * 2.4f + glm::vec3(0.0f, 0.8f, 0.0f);
      const bool room = !scene().physics().raycast(tail, tail - fwd * 5.0f, body);
      in = {0.0f, room ? 1.0f : 0.0f, 0.0f};
      // Boxed in, nose to nose with the bus and no room to back: it turns off the road (gone
      // until its way back in is free), as nothing else would let the bus through.
      boxed_in_ = room ? 0.0f : boxed_in_ + dt;
      if (boxed_in_ > boxed_in_for) {
        turn_off(*vc, *rb);
        return;
      }
    }
  }

  held_up_ = v < 0.5f && allowed < 0.5f;
  blocked_for_ = held_up_ ? blocked_for_ + dt : 0.0f;
  // Held up a long while with the bus standing close by: the two wait on each other (in a bend,
  // round road works). It turns off the road, gone until its way back in is free, and the bus goes on.
  if (blocked_for_ > standoff_for && bus && glm::length(flat(bus->position() - pos)) < standoff_near) {
    const auto* bus_body = bus->get<engine::RigidBody>();
    if (!bus_body || glm::length(bus_body->velocity()) < 0.5f) {
      turn_off(*vc, *rb);
      return;
    }
  }
  // Held up a good while by what will not move off (the bus at its stop, a parked car, road works),
  // not by a queue of traffic: round it, when the other lane is clear.
  if (blocked_for_ > pull_round_after && ahead_passable_ && passing_ <= 0.0f && other_lane_clear(*st, s, pass_length + 20.0f)) {
    passing_ = pass_length;
    blocked_for_ = 0.0f;
    since_look_ = 1e9f;
  }
  vc->driven = in;
}

}  // namespace driving
