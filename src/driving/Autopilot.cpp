// The autopilot: pure-pursuit steering along the given points, and a speed plan that brakes in
// time for the turns ahead and for the stop at the last point.
#include "driving/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace driving {

namespace {
constexpr float kmh_per_ms = 3.6f;
constexpr float standstill = 0.6f;    // m/s: below it the brake pedal would start reversing
constexpr float lone_corner = 8.0f;   // m: the chord a bus cuts across a corner marked by one point
constexpr float horizon = 200.0f;     // m of the way ahead looked at for turns and speed changes
constexpr float crawl = 2.5f;         // m/s while the way ahead lies well off the bus's heading

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The turn at `at`, coming from `before` and going on to `after`, in radians (0 straight on).
float turn_angle(const glm::vec3& before, const glm::vec3& at, const glm::vec3& after) {
  const glm::vec3 a = at - before, b = after - at;
  const float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-3f || lb < 1e-3f) return 0.0f;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}
}  // namespace

void Autopilot::add(const glm::vec3& point, float kmh) {
  // A new run of points starts from wherever the bus stands when it is first driven.
  if (points_.empty()) has_from_ = false;
  points_.push_back({flat(point), std::max(kmh, 0.0f) / kmh_per_ms});
}

void Autopilot::drop_reached(const BusState& bus) {
  const glm::vec3 pos = flat(bus.position);
  if (!has_from_) {
    from_ = pos;
    has_from_ = true;
    has_prev_ = false;
  }
  while (!points_.empty()) {
    const glm::vec3 p = points_.front().at;
    bool done = glm::length(p - pos) < reach;
    const glm::vec3 leg = p - from_;
    if (!done && glm::length(leg) > 0.1f) {
      // Gone past it: beyond the line across the leg at the point, and not far to the side.
      const glm::vec3 dir = glm::normalize(leg);
      const float along = glm::dot(pos - p, dir);
      const float aside = glm::length((pos - p) - dir * along);
      done = along > 0.0f && aside < 3.0f * reach;
    }
    if (!done) break;
    prev_ = from_;
    has_prev_ = true;
    from_ = p;
    points_.erase(points_.begin());
  }
}

glm::vec3 Autopilot::look_ahead(const glm::vec3& from_bus, float distance) const {
  // Start abreast of the bus, then walk the way ahead. A point counts as reached a few metres
  // early, so the bus may still be on the leg before the current one: then it starts there, and
  // the look ahead neither jumps nor cuts the turn between closely set points.
  auto along = [&](const glm::vec3& a, const glm::vec3& b, float lo) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    return len2 > 1e-4f ? a + ab * std::clamp(glm::dot(from_bus - a, ab) / len2, lo, 1.0f) : a;
  };
  glm::vec3 cur = along(from_, points_.front().at, has_prev_ ? 0.0f : -1e9f);
  float left = distance;
  if (has_prev_) {
    const glm::vec3 back = along(prev_, from_, 0.0f);
    if (glm::length(from_bus - back) < glm::length(from_bus - cur)) {
      const float l = glm::length(from_ - back);
      if (l >= left) return back + (from_ - back) * (left / l);
      left -= l;
      cur = from_;
    }
  }
  glm::vec3 dir(0.0f);
  for (const Point& p : points_) {
    const glm::vec3 seg = p.at - cur;
    const float l = glm::length(seg);
    if (l > 1e-3f) dir = seg / l;
    if (l >= left) return cur + seg * (left / l);
    left -= l;
    cur = p.at;
  }
  return cur + dir * left;  // past the last point, straight on, so the steering stays calm at the stop
}

float Autopilot::speed_cap(const BusState& bus) const {
  const glm::vec3 pos = flat(bus.position);
  float cap = points_.front().speed;
  float dist = glm::length(points_.front().at - pos);  // along the way, to point j
  glm::vec3 before = from_;
  for (std::size_t j = 0; j < points_.size() && dist < horizon; ++j) {
    const glm::vec3& at = points_[j].at;
    if (j + 1 == points_.size()) {
      cap = std::min(cap, std::sqrt(2.0f * slowing * std::max(dist - 0.5f, 0.0f)));
      break;
    }
    const glm::vec3& after = points_[j + 1].at;
    // The turn's radius: the circle through the three points, or for a lone sharp corner the
    // arc a bus cuts across it, whichever is tighter.
    const float turn = turn_angle(before, at, after);
    if (turn > 0.02f) {
      const float circle = glm::length(after - before) / (2.0f * std::sin(turn));
      const float cut = lone_corner / (2.0f * std::sin(turn * 0.5f));
      const float corner = std::sqrt(corner_grip * std::min(circle, cut));
      cap = std::min(cap, std::sqrt(corner * corner + 2.0f * slowing * dist));
    }
    // The next leg's own speed holds from this point on.
    const float next = points_[j + 1].speed;
    cap = std::min(cap, std::sqrt(next * next + 2.0f * slowing * dist));
    dist += glm::length(after - at);
    before = at;
  }
  return cap;
}

glm::vec3 Autopilot::ahead(const BusState& bus, float distance) const {
  const glm::vec3 pos = flat(bus.position);
  if (points_.empty() || !has_from_) {
    glm::vec3 fwd = flat(bus.forward);
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : glm::vec3(0.0f, 0.0f, 1.0f);
    return pos + fwd * distance;
  }
  return look_ahead(pos, distance);
}

DriveInput Autopilot::drive(const BusState& bus) {
  DriveInput in;
  const float v = bus.speed / kmh_per_ms;
  drop_reached(bus);
  if (points_.empty()) {
    if (v > standstill) in.brake = 1.0f;
    return in;
  }

  glm::vec3 fwd = flat(bus.forward);
  if (glm::length(fwd) < 1e-3f) return in;  // standing on its nose: nothing sensible to do
  fwd = glm::normalize(fwd);
  const glm::vec3 right(fwd.z, 0.0f, -fwd.x);

  // Pure pursuit from the bus's middle, whose way the points mark: the arc that reaches a point a
  // speed-dependent way ahead.
  // The arc is the rear axle's, about which a bus turns; the point it reaches is found from the middle.
  const glm::vec3 middle = flat(bus.position);
  const float reach_ahead = std::clamp(3.0f + 0.5f * std::fabs(v), 4.0f, 14.0f) * std::max(aim, 0.1f);
  const glm::vec3 to = look_ahead(middle, reach_ahead) - (middle - fwd * (bus.wheelbase * 0.5f));
  const float x = glm::dot(to, right), z = glm::dot(to, fwd);
  const float d2 = std::max(x * x + z * z, 1e-3f);
  const float bend = 2.0f * std::fabs(x) / d2;  // 1/m, the curvature of that arc
  if (z <= 0.0f) {
    in.steer = x >= 0.0f ? 1.0f : -1.0f;
  } else {
    const float wheels = glm::degrees(std::atan(2.0f * x / d2 * bus.wheelbase));
    in.steer = std::clamp(wheels / std::max(bus.steer_limit, 0.5f), -1.0f, 1.0f);
  }

  // Speed: the plan ahead, no faster than the turn being steered allows, and slower while the
  // way lies off the heading.
  float cap = speed_cap(bus);
  if (bend > 1e-4f) cap = std::min(cap, std::max(crawl, std::sqrt(corner_grip / bend)));
  const float heading_cos = z / std::sqrt(d2);
  cap = std::min(cap, std::max(crawl, cap * std::max(heading_cos, 0.0f)));
  const float err = cap - v;
  if (err > 0.0f)
    in.throttle = std::clamp(err / 1.5f, 0.0f, 1.0f);
  else if (err < -0.3f && v > standstill)
    in.brake = std::clamp(0.4f - err / 1.5f, 0.0f, 1.0f);  // at once about the planned slowing, more if behind
  return in;
}

}  // namespace driving
