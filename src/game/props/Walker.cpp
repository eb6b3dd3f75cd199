// Walker: a person's pace and path along a pavement, the looks round that keep it out of the way,
// and its crossings of the road.
#include "game/props/Walker.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Street.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

constexpr float think_every = 0.2f;     // s between looks round
constexpr float look = 1.9f;            // m ahead of its middle it keeps clear
constexpr float end_room = 6.0f;        // m from a street's end where it turns back or crosses
constexpr float crossing_every = 40.0f; // m between the places where it may cross
constexpr float cross_chance = 0.3f;
constexpr float stand_chance = 0.006f;  // a look round: once in half a minute or so
constexpr float give_up = 12.0f;        // s at the kerb before it walks on instead
constexpr float step_round_after = 0.6f;
constexpr float turn_after = 4.0f;      // s held before it turns back
constexpr float bus_clear = 0.9f;       // m it keeps from the moving bus's side
constexpr float bus_warning = 3.0f;     // s ahead of the moving bus that count as its way
constexpr float bus_near = 14.0f;       // m from a crossing within which the bus keeps it at the kerb
constexpr float lane_range = 30.0f;     // m each way along a lane within which a car does
constexpr float hurry_pace = 1.8f;
constexpr float dodge_pace = 2.2f;      // m/s when the bus comes at it
constexpr float verge = 1.5f;           // m beyond the pavement it may step onto to let the bus by
constexpr float keep_shift = 6.0f;      // m walked beside what it stepped round before stepping back
constexpr float side_pace = 0.8f;       // m/s sideways into its line
constexpr float turn_rate = 6.0f;       // rad/s
// As the level builder lays them.
constexpr float road_top = 0.02f;
constexpr float kerb_top = 0.15f;
constexpr float pavement_top = 0.12f;
constexpr float sharpest_mitre = 0.35f;

// The bus, looked for by tag at most every 2 s and shared by every walker of the scene.
struct BusSeen {
  const engine::Scene* scene = nullptr;
  engine::ObjRef bus;
  double next_look = 0.0;
  double last_asked = 0.0;
};
BusSeen g_bus;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
glm::vec3 right_of(glm::vec3 d) { return {d.z, 0.0f, -d.x}; }

// What a person waits for rather than walks round: the bus, a car, anything with a body.
bool is_vehicle(const engine::GameObject* o) {
  for (int up = 0; o && up < 4; ++up, o = o->parent())
    if (o->tag == "Player" || o->get<engine::RigidBody>()) return true;
  return false;
}

// The bus's solid box: its middle and half sizes in the bus's own frame.
void bus_box(const engine::GameObject& bus, glm::vec3& centre, glm::vec3& half) {
  centre = {0.0f, 1.7f, 0.0f};
  half = {1.25f, 1.2f, 5.0f};
  for (auto& c : bus.components())
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c.get()); box && !box->trigger) {
      centre = box->center;
      half = box->size * 0.5f;
      return;
    }
}

}  // namespace

void Walker::describe(engine::Describe<Walker>& d) {
  d.field("street", &Walker::street)
      .field("side", &Walker::side)
      .field("way", &Walker::way)
      .field("at", &Walker::at)
      .field("speed", &Walker::speed)
      .field("seed", &Walker::seed)
      .method("cross", &Walker::cross);
}

const driving::Street* Walker::street_of() const {
  const engine::GameObject* o = street.get();
  return o ? o->get<driving::Street>() : nullptr;
}

void Walker::take_line(const driving::Street& st) {
  line_.clear();
  mitres_.clear();
  runs_.clear();
  const glm::vec3 origin = st.object().position();
  const std::size_t n = st.points.size();
  for (std::size_t i = 0; i < n; ++i) line_.push_back(origin + flat(st.points[i]));
  float run = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) run += glm::length(line_[i] - line_[i - 1]);
    runs_.push_back(run);
    auto dir = [&](std::size_t a, std::size_t b) {
      const glm::vec3 d = line_[b] - line_[a];
      return glm::length(d) > 1e-4f ? d / glm::length(d) : glm::vec3(0.0f, 0.0f, 1.0f);
    };
    const glm::vec3 in = right_of(i > 0 ? dir(i - 1, i) : dir(0, std::min<std::size_t>(1, n - 1)));
    const glm::vec3 out = i + 1 < n ? right_of(dir(i, i + 1)) : in;
    const glm::vec3 sum = in + out;
    const glm::vec3 m = glm::length(sum) > 1e-4f ? glm::normalize(sum) : in;
    mitres_.push_back(m / std::max(glm::dot(m, in), sharpest_mitre));
  }
}

glm::vec3 Walker::point(float s, float r, glm::vec3* way_out, float* stretch) const {
  if (line_.size() < 2) return line_.empty() ? object().position() : line_[0];
  std::size_t i = std::min(piece_, line_.size() - 2);
  while (i > 0 && s < runs_[i]) --i;
  while (i + 2 < line_.size() && s > runs_[i + 1]) ++i;
  piece_ = i;
  const float len = runs_[i + 1] - runs_[i];
  const float t = len > 1e-4f ? std::clamp((s - runs_[i]) / len, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 a = line_[i] + mitres_[i] * r, b = line_[i + 1] + mitres_[i + 1] * r;
  const float d = glm::length(b - a);
  if (way_out) *way_out = d > 1e-4f ? (b - a) / d : glm::vec3(0.0f, 0.0f, 1.0f);
  if (stretch) *stretch = len > 1e-4f ? std::max(d / len, 0.2f) : 1.0f;
  return a + (b - a) * t;
}

void Walker::start() {
  random_.seed(static_cast<std::uint32_t>(seed));
  const driving::Street* st = street_of();
  if (!st) return;
  take_line(*st);
  s_ = std::clamp(at, 0.0f, length());
  side = side < 0 ? -1 : 1;
  way = way < 0 ? -1 : 1;
  r_ = r_goal_ = lane_goal(*st);
  last_crossing_ = static_cast<int>(std::floor(s_ / crossing_every + 0.5f));
  // Spread the looks round of many walkers over the frames.
  think_in_ = std::uniform_real_distribution<float>(0.0f, think_every)(random_);
  glm::vec3 dir;
  point(s_, r_, &dir);
  yaw_ = std::atan2(dir.x * static_cast<float>(way), dir.z * static_cast<float>(way));
  walk_on(*st, 0.0f);
  place(where_, yaw_, true);
}

float Walker::lane_goal(const driving::Street& st) const {
  const float inner = st.pavement_offset() - st.pavement * 0.5f, outer = inner + st.pavement;
  const float mid = st.pavement_offset();
  // People keep to the right of the pavement, each at a place of their own on it.
  const float own = static_cast<float>((seed * 37) % 7 - 3) * 0.05f;
  const float want = static_cast<float>(side) * mid + static_cast<float>(way) * st.pavement * 0.2f + own + shift_;
  const float lo = std::min(inner + 0.3f, mid), hi = std::max(outer - 0.3f, mid);
  return side > 0 ? std::clamp(want, lo, hi) : std::clamp(want, -hi, -lo);
}

void Walker::cross() {
  doing_ = Doing::waiting;
  timer_ = 0.0f;
}

void Walker::stand(float seconds) {
  doing_ = Doing::standing;
  timer_ = seconds;
}

void Walker::turn_back() {
  way = -way;
  shift_ = 0.0f;
  doing_ = Doing::walking;
  timer_ = 0.0f;
}

engine::GameObject* Walker::the_bus() {
  const double now = engine::eng().clock.scaled;
  // A new scene, or a new engine whose clock started again.
  if (g_bus.scene != &scene() || now < g_bus.last_asked) g_bus = {&scene(), {}, 0.0, now};
  g_bus.last_asked = now;
  engine::GameObject* bus = g_bus.bus.get();
  if (bus && bus->is_live() && bus->tag == "Player") return bus;
  if (now < g_bus.next_look) return nullptr;
  g_bus.next_look = now + 2.0;
  g_bus.bus = {};
  scene().for_each_object([&](engine::GameObject& o) {
    if (!g_bus.bus && o.tag == "Player" && o.is_live()) g_bus.bus = &o;
  });
  return g_bus.bus.get();
}

engine::GameObject* Walker::in_the_way(const glm::vec3& feet, const glm::vec3& dir, float length) const {
  for (float height : {0.45f, 1.3f}) {
    const glm::vec3 from = feet + glm::vec3(0.0f, height, 0.0f);
    if (const auto hit = scene().physics().raycast(from, from + dir * length, nullptr)) return hit->object;
  }
  return nullptr;
}

bool Walker::keep_from_bus(const driving::Street& st) {
  engine::GameObject* bus = the_bus();
  const auto* rb = bus ? bus->get<engine::RigidBody>() : nullptr;
  const glm::vec3 me = where_;
  const glm::vec3 to = flat(me - (bus ? bus->position() : me));
  if (!rb || glm::length(to) > 30.0f) {
    dodge_ = 0;
    return false;
  }
  const glm::vec3 v = flat(rb->velocity());
  const float pace = glm::length(v);
  glm::vec3 centre, half;
  bus_box(*bus, centre, half);
  const glm::quat rot = bus->rotation();
  const glm::vec3 local = glm::inverse(rot) * to - centre;
  const float ahead = local.z * (glm::dot(v, rot * glm::vec3(0.0f, 0.0f, 1.0f)) >= 0.0f ? 1.0f : -1.0f);
  const float room = half.x + bus_clear;
  if (pace < 0.5f || std::fabs(local.x) > room || ahead < -half.z || ahead > half.z + std::max(3.0f, pace * bus_warning)) {
    dodge_ = 0;
    return false;
  }
  // Step off its way to the side that is open and keeps it on the street, away from the bus's
  // middle if it can; a wall or the street's edge that way sends it the other.
  const glm::vec3 bus_right = flat(rot * glm::vec3(1.0f, 0.0f, 0.0f));
  const float edge = st.pavement_offset() + st.pavement * 0.5f + verge;
  const int away = local.x >= 0.0f ? 1 : -1;
  int pick = dodge_ != 0 ? dodge_ : away;
  if (dodge_ == 0)
    for (int sign : {away, -away}) {
      const float need = room - local.x * static_cast<float>(sign);
      const glm::vec3 d = bus_right * static_cast<float>(sign);
      glm::vec3 way_here;
      point(s_, r_, &way_here);
      const float r_after = r_ + glm::dot(d, right_of(way_here)) * need;
      if (std::fabs(r_after) > edge || in_the_way(me, d, need + 0.25f)) continue;
      pick = sign;
      break;
    }
  dodge_ = pick;
  dodge_dir_ = bus_right * static_cast<float>(pick);
  return true;
}

bool Walker::crossing_busy(const driving::Street& st) {
  const glm::vec3 mid = point(s_, 0.0f);
  const float cross_time = std::fabs(cross_to_ - r_) / std::max(speed, 0.5f);
  if (engine::GameObject* bus = the_bus()) {
    const glm::vec3 to = flat(mid - bus->position());
    const float d = glm::length(to);
    if (d < bus_near) return true;
    const auto* rb = bus->get<engine::RigidBody>();
    const float closing = rb && d > 1e-3f ? glm::dot(flat(rb->velocity()), to / d) : 0.0f;
    if (closing > 0.5f && d / closing < cross_time + 3.0f) return true;
  }
  // Along both lanes, either way: a car there would come through the crossing.
  const float y = mid.y + road_top + 0.8f;
  for (float lane : {st.lane_offset(), -st.lane_offset()})
    for (float dir : {1.0f, -1.0f}) {
      glm::vec3 a = point(s_, lane);
      a.y = y;
      for (float run = 10.0f; run <= lane_range + 1e-3f; run += 10.0f) {
        glm::vec3 b = point(s_ + dir * run, lane);
        b.y = y;
        if (glm::length(b - a) < 0.1f) break;
        if (const auto hit = scene().physics().raycast(a, b, nullptr)) {
          if (is_vehicle(hit->object)) return true;
          break;  // a wall across the lane: nothing comes through it
        }
        a = b;
      }
    }
  return false;
}

void Walker::think(const driving::Street& st) {
  const glm::vec3 feet = where_;
  if (keep_from_bus(st)) return;
  glm::vec3 dir;
  point(s_, r_, &dir);
  const glm::vec3 across = right_of(dir) * (cross_to_ > r_ ? 1.0f : -1.0f);
  switch (doing_) {
    case Doing::standing:
      if (timer_ <= 0.0f) doing_ = Doing::walking;
      return;
    case Doing::waiting: {
      timer_ += think_every;
      cross_to_ = -static_cast<float>(side) * st.pavement_offset();
      const float gap = std::fabs(cross_to_ - r_);
      engine::GameObject* blocker = in_the_way(feet, right_of(dir) * (cross_to_ > r_ ? 1.0f : -1.0f), gap);
      if (blocker && !is_vehicle(blocker)) timer_ = give_up + 1.0f;  // a wall: no crossing here
      if (!blocker && !crossing_busy(st)) {
        doing_ = Doing::crossing;
        hurry_ = 1.0f;
      } else if (timer_ > give_up) {
        r_goal_ = lane_goal(st);
        turn_back();
      }
      return;
    }
    case Doing::crossing: {
      // A car coming or standing in its way while it is out on the road: hurry on, or back if it
      // has not got far; it never stands in the road.
      hurry_ = crossing_busy(st) ? hurry_pace : 1.0f;
      if (r_ * static_cast<float>(side) > 0.0f && in_the_way(feet, across, look))
        cross_to_ = static_cast<float>(side) * st.pavement_offset();
      return;
    }
    case Doing::walking:
    case Doing::held: {
      const glm::vec3 ahead = dir * static_cast<float>(way);
      if (engine::GameObject* o = in_the_way(feet, ahead, look)) {
        if (doing_ != Doing::held) timer_ = 0.0f;
        doing_ = Doing::held;
        timer_ += think_every;
        // Round it within the pavement, the right first, where there is room beside it.
        if (timer_ >= (is_vehicle(o) ? 2.0f * step_round_after : step_round_after) && std::fabs(shift_) < 0.1f)
          for (float step : {0.9f, -0.9f}) {
            const float saved = shift_;
            shift_ = step * static_cast<float>(way);
            const float goal = lane_goal(st);
            if (std::fabs(goal - r_) > 0.3f) {
              const glm::vec3 aside = right_of(dir) * (goal > r_ ? 1.0f : -1.0f);
              const glm::vec3 there = feet + aside * std::fabs(goal - r_);
              if (!in_the_way(feet, aside, std::fabs(goal - r_) + 0.25f) && !in_the_way(there, ahead, look)) {
                r_goal_ = goal;
                shift_left_ = keep_shift;
                timer_ = 0.0f;
                break;
              }
            }
            shift_ = saved;
          }
        if (timer_ > turn_after) {
          turn_back();
          r_goal_ = lane_goal(st);
        }
        return;
      }
      doing_ = Doing::walking;
      // Back into its own line once what it stepped round is behind it, if nothing is beside it.
      if (shift_ != 0.0f && shift_left_ <= 0.0f && std::fabs(r_goal_ - r_) < 0.05f) {
        const float saved = shift_;
        shift_ = 0.0f;
        const float goal = lane_goal(st);
        if (in_the_way(feet, right_of(dir) * (goal > r_ ? 1.0f : -1.0f), std::fabs(goal - r_) + 0.25f)) {
          shift_ = saved;
          shift_left_ = 3.0f;
        } else {
          r_goal_ = goal;
        }
      }
      const float len = length();
      if ((way > 0 && s_ > len - end_room) || (way < 0 && s_ < end_room)) {
        if (std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < 0.5f) {
          cross();
        } else {
          turn_back();
          r_goal_ = lane_goal(st);
        }
        return;
      }
      const int here = static_cast<int>(std::floor(s_ / crossing_every + 0.5f));
      if (here != last_crossing_) {
        last_crossing_ = here;
        if (std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < cross_chance) {
          cross();
          return;
        }
      }
      if (std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < stand_chance)
        stand(std::uniform_real_distribution<float>(3.0f, 8.0f)(random_));
      return;
    }
  }
}

void Walker::walk_on(const driving::Street& st, float dt) {
  const float len = length();
  glm::vec3 dir;
  float stretch = 1.0f;
  point(s_, r_, &dir, &stretch);
  glm::vec3 facing = dir * static_cast<float>(way);
  auto ease = [&](float goal, float pace) {
    const float step = pace * dt;
    r_ += std::clamp(goal - r_, -step, step);
  };
  if (dodge_ != 0) {
    const glm::vec3 d = dodge_dir_ * (dodge_pace * dt);
    const float edge = st.pavement_offset() + st.pavement * 0.5f + verge;
    s_ = std::clamp(s_ + glm::dot(d, dir), 0.0f, len);
    r_ = std::clamp(r_ + glm::dot(d, right_of(dir)), -edge, edge);
    facing = dodge_dir_;
  } else {
    switch (doing_) {
      case Doing::walking: {
        // Round a bend the outer side is longer than the centre line: the pace stays the same.
        s_ = std::clamp(s_ + static_cast<float>(way) * speed * hurry_ * dt / stretch, 0.0f, len);
        shift_left_ -= speed * hurry_ * dt;
        ease(r_goal_, side_pace);
        break;
      }
      case Doing::waiting:
        ease(static_cast<float>(side) * (st.pavement_offset() - st.pavement * 0.5f + 0.3f), side_pace);
        facing = right_of(dir) * -static_cast<float>(side);
        break;
      case Doing::crossing: {
        ease(cross_to_, speed * hurry_);
        facing = right_of(dir) * (cross_to_ > r_ ? 1.0f : -1.0f);
        if (std::fabs(cross_to_ - r_) < 0.05f) {
          side = cross_to_ > 0.0f ? 1 : -1;
          if (s_ > len - end_room)
            way = -1;
          else if (s_ < end_room)
            way = 1;
          else
            way = std::uniform_int_distribution<int>(0, 1)(random_) ? 1 : -1;
          shift_ = 0.0f;
          r_goal_ = lane_goal(st);
          hurry_ = 1.0f;
          doing_ = Doing::walking;
          last_crossing_ = static_cast<int>(std::floor(s_ / crossing_every + 0.5f));
        }
        break;
      }
      case Doing::standing:
        facing = right_of(dir) * -static_cast<float>(side);
        ease(r_goal_, side_pace);
        break;
      case Doing::held:
        ease(r_goal_, side_pace);
        if (std::fabs(r_goal_ - r_) < 0.01f) facing = dir * static_cast<float>(way);
        break;
    }
  }
  glm::vec3 p = point(s_, r_);
  const float inner = st.pavement_offset() - st.pavement * 0.5f;
  const float a = std::fabs(r_);
  p.y = st.object().position().y + (a < st.width * 0.5f ? road_top : a < inner && st.kerb ? kerb_top : pavement_top);
  if (glm::length(facing) > 1e-3f) {
    const float want = std::atan2(facing.x, facing.z);
    float turn = want - yaw_;
    while (turn > glm::pi<float>()) turn -= glm::two_pi<float>();
    while (turn < -glm::pi<float>()) turn += glm::two_pi<float>();
    yaw_ += std::clamp(turn, -turn_rate * dt, turn_rate * dt);
  }
  where_ = p;
}

void Walker::place(const glm::vec3& p, float yaw, bool box_too) {
  const glm::quat turned = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  if (object().child_count() == 0) {
    object().set_pose(p, turned);
    return;
  }
  if (box_too) object().set_pose(p, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  engine::GameObject& figure = object().child(0);
  figure.set_local_position(p - object().position());
  figure.set_local_rotation(turned);
}

void Walker::update() {
  const driving::Street* st = street_of();
  if (!st || !st->is_live() || line_.size() < 2) return;
  const float dt = static_cast<float>(engine::eng().clock.delta);
  if (dt <= 0.0f) return;
  if (doing_ == Doing::standing) timer_ -= dt;
  think_in_ -= dt;
  const bool looking = think_in_ <= 0.0f;
  if (looking) {
    think_in_ += think_every;
    think(*st);
  }
  walk_on(*st, dt);
  place(where_, yaw_, looking);
}

BUSLINE_COMPONENT(Walker)
