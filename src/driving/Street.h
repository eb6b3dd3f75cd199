// A street of the level: its centre line and widths, as the level builder lays the road, for what
// moves along it (traffic in its lanes, people on its pavements) to find its way.
#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

namespace driving {

// Traffic keeps to the right: a lane's `way` is +1 along the points, -1 against them, and its
// middle lies a quarter of the width to the right of the centre line, as the bus's lane does.
class Street : public engine::Component {
 public:
  static void describe(engine::Describe<Street>& d);
  Street();
  ~Street() override;
  // Every street that exists, so the traffic finds them without a walk of the scene.
  static const std::vector<Street*>& all();

  engine::Array<glm::vec3> points;  // the centre line, on the ground
  float width = 9.0f;               // m of road between the kerbs
  float pavement = 3.0f;            // m of pavement each side
  bool kerb = true;
  float speed = 10.0f;              // m/s the traffic drives it at

  float length() const;
  // The point `s` metres along the centre line (clamped to its ends), `right` metres to its right,
  // and the way the line runs there (unit, on the ground).
  glm::vec3 at(float s, float right, glm::vec3* way = nullptr) const;
  // Metres along the line to the point of it nearest `p`, and how far right of it `p` lies.
  float along(const glm::vec3& p, float* right = nullptr) const;
  // The nearest bend (a point where the line turns by over `turn` radians) within `within` metres
  // ahead of `s` going `way`: its distance along the line, or a negative number when there is none.
  float bend_ahead(float s, int way, float within, float turn = 0.4f) const;
  // The middle of the lane that runs `way` (+1 or -1), right of its own direction.
  float lane_offset() const { return width * 0.25f; }
  // The middle of the pavement, either side (its sign picks the side).
  float pavement_offset() const;
};

}  // namespace driving
