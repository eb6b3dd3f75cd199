// The route from the level's markers: the bend markers make the line, every marker gets its place on it.
#include "driving/RouteMarkers.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/Engine.h"

namespace driving {

namespace {
// Turns a level's marker objects into a route measured by arc length. RouteMarkers::of picks the
// waypoint group, builds a flat polyline from its bend children, lengthens it at both ends and
// then projects the markers onto it with arc_of. The queries walk that polyline piece by piece,
// adding up lengths, so they share one scale whose zero is the start of the lengthened line, not
// the first bend.
constexpr float extend = 2000.0f;  // m the line runs on past its first and last bend markers

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
bool is_bend(const engine::GameObject& o) { return o.name().rfind("Bend", 0) == 0; }
}  // namespace

RouteMarkers RouteMarkers::of(engine::Scene& scene) {
  RouteMarkers r;
  engine::GameObject* ways = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    // The first live match wins; once it is set, the remaining objects fall through here.
    if (ways || o.name() != "Waypoints" || !o.is_live()) return;
    for (const engine::GameObject* c : o.children())
      if (is_bend(*c)) {
        ways = &o;
        return;
      }
  });
  if (!ways) return r;
  r.level_ = ways->parent();
  std::vector<glm::vec3> others;
  for (const engine::GameObject* c : ways->children()) (is_bend(*c) ? r.line_ : others).push_back(c->position());
  // Where the bus starts is on the route too: the first place it passes.
  if (const engine::GameObject* starts = r.level_ ? r.level_->find_child("Starts") : nullptr)
    for (const engine::GameObject* c : starts->children()) others.push_back(c->position());
  // One bend gives no direction to extend along, so the result is wholly empty, without even the
  // level.
  if (r.line_.size() < 2) return {};
  // Copied before flattening so that the markers keep their heights, which StuckRescue reads when
  // it sets the bus down.
  std::vector<glm::vec3> bends = r.line_;
  for (glm::vec3& p : r.line_) p = flat(p);
  const glm::vec3 first = glm::normalize(r.line_[1] - r.line_[0]);
  const glm::vec3 last = glm::normalize(r.line_.back() - r.line_[r.line_.size() - 2]);
  // With bends at z 0 and 100 the line runs from -2000 to 2100, so the bends get arcs 2000 and
  // 2100, and a start marker at z -30 gets 1970 rather than being clamped to the first bend.
  r.line_.insert(r.line_.begin(), r.line_.front() - first * extend);
  r.line_.push_back(r.line_.back() + last * extend);
  for (const glm::vec3& p : bends) r.markers_.push_back({p, r.arc_of(p)});
  for (const glm::vec3& p : others) r.markers_.push_back({p, r.arc_of(p)});
  std::stable_sort(r.markers_.begin(), r.markers_.end(), [](const Marker& a, const Marker& b) { return a.arc < b.arc; });
  return r;
}

float RouteMarkers::arc_of(const glm::vec3& p) const {
  float best = 1e30f, arc = 0.0f, run = 0.0f;
  const glm::vec3 q = flat(p);
  for (std::size_t i = 0; i + 1 < line_.size(); ++i) {
    const glm::vec3 a = line_[i], ab = line_[i + 1] - a;
    const float len = glm::length(ab);
    const float t = len > 1e-4f ? std::clamp(glm::dot(q - a, ab) / (len * len), 0.0f, 1.0f) : 0.0f;
    const float d = glm::length(q - (a + ab * t));
    // Strictly nearer, so on a tie the earlier piece keeps the arc.
    if (d < best) {
      best = d;
      arc = run + t * len;
    }
    run += len;
  }
  return arc;
}

glm::vec3 RouteMarkers::point_at(float arc) const {
  if (line_.empty()) return glm::vec3(0.0f);
  float run = 0.0f;
  for (std::size_t i = 0; i + 1 < line_.size(); ++i) {
    const float len = glm::length(line_[i + 1] - line_[i]);
    // The last piece also takes arcs beyond the end, and the clamp holds them to its end point.
    if (arc <= run + len || i + 2 == line_.size())
      return line_[i] + (line_[i + 1] - line_[i]) * (len > 1e-4f ? std::clamp((arc - run) / len, 0.0f, 1.0f) : 0.0f);
    run += len;
  }
  return line_.back();
}

glm::vec3 RouteMarkers::tangent_at(float arc, float span) const {
  const glm::vec3 d = point_at(arc + span) - point_at(arc - span);
  // The two points coincide when the span is zero or both are clamped to the same end.
  return glm::length(d) > 1e-3f ? glm::normalize(d) : direction_at(arc);
}

float RouteMarkers::distance_from(const glm::vec3& p) const { return glm::length(flat(p) - point_at(arc_of(p))); }

glm::vec3 RouteMarkers::direction_at(float arc) const {
  float run = 0.0f;
  for (std::size_t i = 0; i + 1 < line_.size(); ++i) {
    const float len = glm::length(line_[i + 1] - line_[i]);
    // At a marker that ends a piece, the way on is the next piece's.
    if (arc < run + len - 0.5f || i + 2 == line_.size()) return glm::normalize(line_[i + 1] - line_[i]);
    run += len;
  }
  return {0.0f, 0.0f, 1.0f};
}

}  // namespace driving
