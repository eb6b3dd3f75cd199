// Snowfall: keeps the flakes in front of the driving camera falling, for the snow levels.
#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

// Its children are the flakes. Each frame of game time they sink and drift sideways; one that
// leaves the `area` (width, height, centred on the holder) comes back in on the other side. At start
// each flake takes a size of its own, and is drawn out along the way it moves, as a camera's
// shutter sees a falling flake.
class Snowfall : public engine::Component {
 public:
  static void describe(engine::Describe<Snowfall>& d);
  float fall_speed = 1.0f;  // metres per second in the holder's space
  float drift = 0.2f;
  glm::vec2 area{3.0f, 2.0f};

  void start() override;
  void update() override;
};
