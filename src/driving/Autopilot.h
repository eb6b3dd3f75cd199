// The autopilot: drives the bus through given points in order, as a careful player would, by
// producing the same DriveInput that the keys do.
#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "driving/Driving.h"

namespace driving {

// What the autopilot reads of the bus each frame.
struct BusState {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  float speed = 0.0f;        // km/h, forward positive
  float wheelbase = 5.0f;    // m
  float steer_limit = 32.0f;  // degrees the front wheels turn at full steer, at this speed
};

// Points are driven through in the order given, each at its own speed, on the ground plane
// (heights are ignored). A point counts as reached within `reach` metres, or once the bus has gone
// past it close by, so a corner cut a little short is not driven again. The bus slows before
// sharp turns and stops at the last point; with no points it brakes to a standstill and lets go.
class Autopilot {
 public:
  float reach = 3.0f;          // m
  float corner_grip = 1.8f;    // m/s² of sideways acceleration allowed in turns
  float slowing = 1.5f;        // m/s² of braking planned ahead of turns and the stop
  float aim = 1.0f;            // scales how far ahead along the way it steers for

  void add(const glm::vec3& point, float kmh);
  void clear() { points_.clear(); }
  bool arrived() const { return points_.empty(); }
  std::size_t remaining() const { return points_.size(); }

  // This frame's input for the bus as it stands.
  DriveInput drive(const BusState& bus);
  // The point `distance` metres along the way ahead of the bus as it stands (straight on along its
  // heading when there are no points), for looking out for what is in the way.
  glm::vec3 ahead(const BusState& bus, float distance) const;

 private:
  struct Point {
    glm::vec3 at;
    float speed;  // m/s
  };
  void drop_reached(const BusState& bus);
  glm::vec3 look_ahead(const glm::vec3& from_bus, float distance) const;
  float speed_cap(const BusState& bus) const;

  std::vector<Point> points_;
  glm::vec3 from_{0.0f};  // where the current leg began: the last point reached, or where the bus stood
  bool has_from_ = false;
  glm::vec3 prev_{0.0f};  // where the leg before it began
  bool has_prev_ = false;
};

}  // namespace driving
