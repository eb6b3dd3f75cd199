// The route's measuring: nearest points and points along it.
#include "game/core/Route.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace game {

Route::Route(std::vector<glm::vec2> points) : points_(std::move(points)) {
  float total = 0.0f;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) total += glm::length(points_[i] - points_[i - 1]);
    // Points (0, 0), (3, 4) and (3, 10) give 0, 5 and 11; project and at index this in step with
    // points_.
    lengths_.push_back(total);
  }
}

Route::Projection Route::project(glm::vec2 p) const {
  Projection best;
  if (points_.empty()) return best;
  if (points_.size() == 1) return {0.0f, glm::length(p - points_[0])};
  float best_d = -1.0f;
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    const glm::vec2 a = points_[i], d = points_[i + 1] - a;
    const float len2 = glm::dot(d, d);
    // Clamping keeps the nearest point within the segment; a repeated point makes a zero-length
    // one, where t is 0 to avoid dividing by zero.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    const float dist = glm::length(p - (a + d * t));
    // A negative best_d means nothing is measured yet; on a tie the earlier segment is kept.
    if (best_d < 0.0f || dist < best_d) {
      best_d = dist;
      best = {lengths_[i] + t * (lengths_[i + 1] - lengths_[i]), dist};
    }
  }
  return best;
}

glm::vec2 Route::at(float s) const {
  if (points_.empty()) return glm::vec2(0.0f);
  if (s <= 0.0f || points_.size() == 1) return points_.front();
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    // The first segment ending at or past s holds it: with lengths 0, 5 and 11, s = 8 falls
    // halfway along the second.
    if (s <= lengths_[i + 1]) {
      const float span = lengths_[i + 1] - lengths_[i];
      const float t = span > 0.0f ? (s - lengths_[i]) / span : 0.0f;
      return points_[i] + (points_[i + 1] - points_[i]) * t;
    }
  }
  return points_.back();
}

}  // namespace game
