// The running level's route as its markers give it: the live group "Waypoints" with its bend
// markers in road order (the road's line, run on far past both ends), its other way markers and
// the level's start markers (its group "Starts").
#pragma once
#include <glm/vec3.hpp>
#include <vector>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace driving {

class RouteMarkers {
 public:
  struct Marker {
    glm::vec3 at;  // where the marker stands
    float arc;     // metres along the road's line
  };

  // The markers of the running level; empty() when the scene has none.
  static RouteMarkers of(engine::Scene& scene);
  bool empty() const { return markers_.empty(); }
  // Metres along the road's line to the point of it nearest `p`.
  float arc_of(const glm::vec3& p) const;
  // The direction of the road's line at `arc` (on the ground plane, unit length).
  glm::vec3 direction_at(float arc) const;
  // The point of the road's line `arc` metres along it (on the ground plane, y 0).
  glm::vec3 point_at(float arc) const;
  // The road's way at `arc` as a driver sees it: the line's direction over `span` metres either
  // side, so a bend drawn as a few straight pieces gives its tangent, not a piece's direction.
  glm::vec3 tangent_at(float arc, float span) const;
  // Metres on the ground plane from `p` to the road's line.
  float distance_from(const glm::vec3& p) const;
  // Every marker, nearest the road's start first.
  const std::vector<Marker>& markers() const { return markers_; }
  // The object that holds the group: the level.
  engine::GameObject* level() const { return level_; }

 private:
  std::vector<glm::vec3> line_;
  std::vector<Marker> markers_;
  engine::GameObject* level_ = nullptr;
};

}  // namespace driving
