// CameraPath: moves a shot's camera along a path while the shot is on.
#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

// Each time its object comes on, it starts again at the first point and glides through `points`
// (positions in the parent's space) in `seconds` of game time, looking at a point that glides
// through `looks` at the same pace; then it holds the last view. Sized in the scene data to the
// cutscene or staged scene that shows it.
class CameraPath : public engine::Component {
 public:
  static void describe(engine::Describe<CameraPath>& d);
  engine::Array<glm::vec3> points;
  engine::Array<glm::vec3> looks;
  float seconds = 10.0f;

  void on_enable() override;
  void update() override;

 private:
  void place();
  float elapsed_ = 0.0f;
};
