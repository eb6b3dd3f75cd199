// The driving camera rig: eases towards a point behind and above the player's bus, high enough to
// see the road ahead over its roof, with its heading lagging the bus's; near walls it rises or swings
// round the bus, and pulls in only where neither clears; or it sits in the driver's seat.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <vector>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace driving {

int CameraRig::view = CameraRig::chase;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
constexpr float ease_out = 2.0f;      // 1/s: how quickly it goes back out once the way is clear
constexpr float rise_rate = 8.0f;     // 1/s: up and round quickly, ahead of the wall
constexpr float settle_rate = 2.5f;   // 1/s: back down gently once the wall has gone
constexpr float roof_margin = 0.15f;  // m the sight line passes over the roof
constexpr float road_height = 0.25f;  // m above the road of the point `sight` ahead that must show
constexpr float probe = 2.0f;         // m the way is tested past the lens, so it moves before a wall arrives
// m of room, beyond the lens's own, that keeping a choice needs and that a new one needs: it moves
// away while a wall is still a metre off, and the gap between the two keeps it from flickering.
constexpr float keep_room = 1.0f, new_room = 1.5f;
constexpr float hold = 0.5f;          // s a choice stands before a cheaper one may replace it
constexpr float retry = 0.1f;         // s between searches while blocked: the pull-in keeps it safe meanwhile
constexpr float top_elevation = 80.0f * kDeg;  // never straight overhead, where the view has no heading

// Rises and swings the rig may take, in degrees; the grid is small enough to test in full when blocked.
constexpr float rises[] = {0, 10, 20, 32, 45, 60, 75};
constexpr float swings[] = {0, 20, -20, 40, -40, 65, -65, 90, -90};

// Rising costs less than swinging: it keeps the road ahead in the middle of the view.
float cost(float rise, float swing) { return rise / (30.0f * kDeg) + std::fabs(swing) / (40.0f * kDeg); }

float heading_of(const engine::GameObject& o) {
  const glm::vec3 f = o.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return (f.x * f.x + f.z * f.z) > 1e-6f ? std::atan2(f.x, f.z) : 0.0f;
}
float wrap(float a) { return std::remainder(a, 2.0f * kPi); }

// The bus's solid boxes in its own frame, scaled; a bus-sized guess where it has none.
struct Bounds {
  glm::vec3 lo{-1.25f, 0.0f, -5.5f}, hi{1.25f, 3.2f, 5.5f};
};
Bounds bounds_of(const engine::GameObject& o) {
  Bounds b;
  glm::vec3 lo, hi;
  if (engine::solid_bounds(o, lo, hi)) {
    b.lo = lo;
    b.hi = hi;
    const glm::vec3 s = o.local_scale();
    b.lo *= s;
    b.hi *= s;
  }
  return b;
}

// `out` from the pivot, raised by `rise` towards overhead and swung by `swing` round the vertical,
// at the same length.
glm::vec3 turned(const glm::vec3& out, float rise, float swing) {
  if (rise == 0.0f && swing == 0.0f) return out;
  const float flat = std::sqrt(out.x * out.x + out.z * out.z), len = glm::length(out);
  const float elevation = std::min(std::atan2(out.y, flat) + rise, std::max(top_elevation, std::atan2(out.y, flat)));
  const float bearing = std::atan2(out.x, out.z) + swing;
  return {len * std::cos(elevation) * std::sin(bearing), len * std::sin(elevation), len * std::cos(elevation) * std::cos(bearing)};
}

// Critically damped, with its push capped: it sets off without a jolt and arrives without overshooting.
void spring(float& x, float& speed, float target, float rate, float dt) {
  constexpr float most = 10.0f;  // rad/s²
  speed += std::clamp(rate * rate * (target - x) - 2.0f * rate * speed, -most, most) * dt;
  x += speed * dt;
}

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Where along a segment (0..1) a box blown up by `radius` is first met: 0 when the segment starts
// in it, 1 when missed. The blown-up box has square edges, so it keeps at least `radius` off the box.
float box_hit(const btTransform& pose, const btVector3& half, const glm::vec3& a, const glm::vec3& b, float radius) {
  const btTransform inv = pose.inverse();
  const btVector3 la = inv(bt(a)), lb = inv(bt(b));
  float enter = 0.0f, leave = 1.0f;
  for (int k = 0; k < 3; ++k) {
    const float h = half[k] + radius, from = la[k], step = lb[k] - la[k];
    if (std::fabs(step) < 1e-7f) {
      if (std::fabs(from) > h) return 1.0f;
      continue;
    }
    float t0 = (-h - from) / step, t1 = (h - from) / step;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return 1.0f;
  }
  return enter;
}

// How far (0..1) a sphere of `radius` goes from `a` towards `b` before it touches a solid box of
// the world: a body's boxes or a static one, triggers passed through.
float sweep(engine::PhysicsWorld& physics, const glm::vec3& a, const glm::vec3& b, float radius) {
  auto* world = static_cast<btCollisionWorld*>(physics.bullet_world());
  struct Near : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* found;
    bool process(const btBroadphaseProxy* proxy) override {
      found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  };
  thread_local std::vector<const btCollisionObject*> found;
  found.clear();
  Near near;
  near.found = &found;
  const glm::vec3 pad(radius + 0.05f);
  world->getBroadphase()->aabbTest(bt(glm::min(a, b) - pad), bt(glm::max(a, b) + pad), near);
  float share = 1.0f;
  for (const btCollisionObject* co : found) {
    if (co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;
    const btCollisionShape* shape = co->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      share = std::min(share, box_hit(co->getWorldTransform(), static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), a, b, radius));
    } else if (shape->isCompound()) {
      const auto* parts = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < parts->getNumChildShapes(); ++i) {
        const btCollisionShape* part = parts->getChildShape(i);
        if (part->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
        share = std::min(share, box_hit(co->getWorldTransform() * parts->getChildTransform(i),
                                        static_cast<const btBoxShape*>(part)->getHalfExtentsWithMargin(), a, b, radius));
      }
    }
  }
  return std::clamp(share, 0.0f, 1.0f);
}
}  // namespace

void CameraRig::describe(engine::Describe<CameraRig>& d) {
  d.field("distance", &CameraRig::distance)
      .field("height", &CameraRig::height)
      .field("look_ahead", &CameraRig::look_ahead)
      .field("look_height", &CameraRig::look_height)
      .field("sight", &CameraRig::sight)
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
  // A point on the road ahead rather than the bus: the bus sits low in the view, the road above it.
  look = at + ahead * look_ahead + glm::vec3(0.0f, look_height, 0.0f);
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

glm::vec3 CameraRig::over_roof(const engine::GameObject& target, const glm::vec3& place) const {
  // In the bus's level frame: the line from the lens to the road `sight` past the front must clear
  // the roof's front edge, the lowest it passes over the body.
  const Bounds b = bounds_of(target);
  const float h = heading_of(target);
  const glm::vec3 forward(std::sin(h), 0.0f, std::cos(h));
  const glm::vec3 rel = place - target.position();
  const float back = -glm::dot(rel, forward);
  const float front = b.hi.z, mark = b.hi.z + std::max(sight, 1.0f);
  if (back + front <= 0.0f) return place;  // level with or past the front: no roof in the way
  const float roof = b.hi.y + roof_margin;
  const float need = (roof * (back + mark) - road_height * (back + front)) / (mark - front);
  return rel.y < need ? place + glm::vec3(0.0f, need - rel.y, 0.0f) : place;
}

glm::vec3 CameraRig::pivot_of(const engine::GameObject& target) const {
  // Over the roof's middle with room for the lens: every way out from here starts clear of the bus.
  return target.position() + glm::vec3(0.0f, bounds_of(target).hi.y + std::max(clearance, 0.0f) + new_room + 0.2f, 0.0f);
}

void CameraRig::place_at(const engine::GameObject& target, const glm::vec3& place, const glm::vec3& look, float dt) {
  engine::PhysicsWorld& physics = scene().physics();
  const float radius = std::max(clearance, 0.0f);
  const glm::vec3 pivot = pivot_of(target);
  const glm::vec3 out = over_roof(target, place) - pivot;
  // The share of the way out, `probe` further than the lens stands, that a sphere `extra` larger clears.
  auto clear = [&](float rise, float swing, float extra) {
    const glm::vec3 o = turned(out, rise, swing);
    const float len = glm::length(o);
    if (len < 1e-3f) return 1.0f;
    return sweep(physics, pivot, pivot + o * ((len + probe) / len), radius + extra);
  };

  since_choice_ += std::max(dt, 0.0f);
  const bool blocked = clear(want_rise_, want_swing_, keep_room) < 1.0f;
  const bool settled = want_rise_ == 0.0f && want_swing_ == 0.0f;
  if (dt <= 0.0f || (blocked && since_choice_ >= retry) || (!settled && since_choice_ >= hold)) {
    // The cheapest clear way, a little nearer where it stands now winning a tie; when none is clear,
    // the one that lets it stand furthest out.
    const float now = cost(want_rise_, want_swing_);
    float best = std::numeric_limits<float>::max(), best_share = -1.0f;
    float pick_rise = want_rise_, pick_swing = want_swing_;
    bool found = false;
    for (float r : rises)
      for (float s : swings) {
        const float rise = r * kDeg, swing = s * kDeg;
        const float c = cost(rise, swing) + 0.3f * cost(std::fabs(rise - rise_), swing - swing_);
        if (!blocked && dt > 0.0f && cost(rise, swing) > now - 0.2f) continue;  // only a clearly cheaper one replaces a clear choice
        if (found && c >= best) continue;
        // Half way there too: a choice across a wall would pull it in on the way.
        float share = clear(rise, swing, new_room);
        if (share >= 1.0f) share = std::min(share, clear((rise + rise_) * 0.5f, (swing + swing_) * 0.5f, keep_room));
        if (share >= 1.0f) {
          found = true;
          best = c;
          pick_rise = rise;
          pick_swing = swing;
        } else if (!found && blocked && share - 0.02f * c > best_share) {
          best_share = share - 0.02f * c;
          pick_rise = rise;
          pick_swing = swing;
        }
      }
    if (found || blocked) {
      want_rise_ = pick_rise;
      want_swing_ = pick_swing;
    }
    since_choice_ = 0.0f;
  }

  if (dt <= 0.0f) {
    rise_ = want_rise_;
    swing_ = want_swing_;
    rise_speed_ = swing_speed_ = 0.0f;
  } else {
    spring(rise_, rise_speed_, want_rise_, want_rise_ > rise_ ? rise_rate : settle_rate, dt);
    spring(swing_, swing_speed_, want_swing_, std::fabs(want_swing_) > std::fabs(swing_) ? rise_rate : settle_rate, dt);
  }

  const glm::vec3 o = turned(out, rise_, swing_);
  const float share = sweep(physics, pivot, pivot + o, radius);
  // In at once, so the lens never enters a wall; back out gently once the way is clear.
  if (share < pull_ || dt <= 0.0f)
    pull_ = share;
  else
    pull_ += (share - pull_) * (1.0f - std::exp(-ease_out * dt));
  look_from(pivot + o * pull_, look);
}

void CameraRig::sit_in(const engine::GameObject& target) {
  // The driver's eyes: left of the middle, near the top and just behind the front of the body boxes.
  const Bounds b = bounds_of(target);
  const glm::vec3 eye_local((b.lo.x - b.hi.x) * 0.22f, b.hi.y - 0.75f, b.hi.z - 0.6f);
  object().set_position(target.position() + target.rotation() * eye_local);
  const glm::quat level = glm::angleAxis(heading_of(target), glm::vec3(0.0f, 1.0f, 0.0f));
  object().set_rotation(level * glm::angleAxis(glm::radians(6.0f), glm::vec3(1.0f, 0.0f, 0.0f)));  // a little down
}

void CameraRig::look_back_at(const engine::GameObject& target) {
  const float h = heading_of(target);
  const glm::vec3 forward(std::sin(h), 0.0f, std::cos(h));
  const glm::vec3 at = target.position();
  look_from(at + forward * 8.0f + glm::vec3(0.0f, 10.0f, 0.0f), at - forward * 16.0f);
}

void CameraRig::snap() {
  engine::GameObject* target = find_target();
  if (!target) return;
  shown_view_ = view;
  if (view == driver) {
    sit_in(*target);
    return;
  }
  if (view == look_back) {
    look_back_at(*target);
    return;
  }
  yaw_ = heading_of(*target);
  glm::vec3 place, look;
  aim(*target, yaw_, place, look);
  follow_ = place;
  pull_ = 1.0f;
  rise_ = swing_ = want_rise_ = want_swing_ = 0.0f;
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
  if (view == look_back) {
    look_back_at(*target);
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
