// A level's route on the ground plane: the centre line of its road as a polyline, measured along.
#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace game {

// Points are (x, z) in metres. Distances along the route ("s") start at the first point.
class Route {
 public:
  struct Projection {
    float s = 0.0f;        // metres along the route to the nearest point on it
    float lateral = 0.0f;  // metres from that point (always >= 0)
  };

  Route() = default;
  explicit Route(std::vector<glm::vec2> points);

  bool empty() const { return points_.size() < 2; }
  const std::vector<glm::vec2>& points() const { return points_; }
  float length() const { return lengths_.empty() ? 0.0f : lengths_.back(); }

  // The nearest point of the route to p; an empty route projects everything to s 0.
  Projection project(glm::vec2 p) const;
  // The point s metres along, clamped to the route's ends.
  glm::vec2 at(float s) const;

 private:
  std::vector<glm::vec2> points_;
  std::vector<float> lengths_;  // cumulative, one per point
};

}  // namespace game
