// Street: the centre line's arc lengths, points along it and the nearest point to a place.
#include "driving/Street.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/data/Describe.h"

namespace driving {

namespace {
// Measures a street's centre line on the ground plane and keeps a list of the Street objects in
// existence. Distances run from the first point, and sideways offsets are positive to the right of
// the points' order, whichever way a car drives. along turns a world position into such a pair and
// at turns a pair back into a position, which is how TrafficDriver steers and looks ahead.
std::vector<Street*> g_all;
constexpr float kerb_width = 0.3f;
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void Street::describe(engine::Describe<Street>& d) {
  d.field("points", &Street::points)
      .field("width", &Street::width)
      .field("pavement", &Street::pavement)
      .field("kerb", &Street::kerb)
      .field("speed", &Street::speed);
}

Street::Street() { g_all.push_back(this); }
Street::~Street() { std::erase(g_all, this); }
const std::vector<Street*>& Street::all() { return g_all; }

float Street::length() const {
  float total = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) total += glm::length(flat(points[i + 1] - points[i]));
  return total;
}

// With the default sizes this is 4.5 + 0.3 + 1.5 = 6.3 m from the centre line.
float Street::pavement_offset() const { return width * 0.5f + (kerb ? kerb_width : 0.0f) + pavement * 0.5f; }

glm::vec3 Street::at(float s, float right, glm::vec3* way) const {
  if (points.size() == 0) return glm::vec3(0.0f);
  // Points are relative to the object's position; its rotation plays no part, here or in along.
  const glm::vec3 origin = object().position();
  if (points.size() == 1) return origin + points[0];
  float run = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 a = flat(points[i]), b = flat(points[i + 1]);
    const float len = glm::length(b - a);
    if (s <= run + len || i + 2 == points.size()) {
      const glm::vec3 dir = len > 1e-4f ? (b - a) / len : glm::vec3(0.0f, 0.0f, 1.0f);
      const float t = std::clamp(s - run, 0.0f, len);
      if (way) *way = dir;
      const glm::vec3 side(dir.z, 0.0f, -dir.x);  // right of the way, y up
      // The piece is flattened, so the height is the object's own; TrafficDriver puts its own y on
      // the points it casts rays between.
      return origin + a + dir * t + side * right;
    }
    run += len;
  }
  return origin + points[points.size() - 1];
}

// Checks inner points only, as the two ends have no turn. With way -1 the sign flips: from s 50, a
// bend at 30 is 20 m ahead and one at 70 is behind.
float Street::bend_ahead(float s, int way, float within, float turn) const {
  float run = 0.0f, best = -1.0f;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const glm::vec3 a = flat(points[i - 1]), b = flat(points[i]), c = flat(points[i + 1]);
    run += glm::length(b - a);
    const float ahead = (run - s) * static_cast<float>(way);
    if (ahead < 0.0f || ahead > within) continue;
    const glm::vec3 d1 = glm::normalize(b - a), d2 = glm::normalize(c - b);
    if (std::acos(std::clamp(glm::dot(d1, d2), -1.0f, 1.0f)) < turn) continue;
    // Going against the points, later hits are nearer, so the loop can't stop at the first.
    if (best < 0.0f || ahead < best) best = ahead;
  }
  return best;
}

float Street::along(const glm::vec3& p, float* right) const {
  const glm::vec3 q = flat(p - object().position());
  float best = 1e30f, arc = 0.0f, run = 0.0f, side = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 a = flat(points[i]), ab = flat(points[i + 1]) - a;
    const float len = glm::length(ab);
    const float t = len > 1e-4f ? std::clamp(glm::dot(q - a, ab) / (len * len), 0.0f, 1.0f) : 0.0f;
    const glm::vec3 foot = a + ab * t;
    const float d = glm::length(q - foot);
    if (d < best) {
      best = d;
      arc = run + t * len;
      const glm::vec3 dir = len > 1e-4f ? ab / len : glm::vec3(0.0f, 0.0f, 1.0f);
      // Uses the same side vector as at, so the sign of the offset agrees between the two.
      side = glm::dot(q - foot, glm::vec3(dir.z, 0.0f, -dir.x));
    }
    run += len;
  }
  if (right) *right = side;
  return arc;
}

}  // namespace driving
