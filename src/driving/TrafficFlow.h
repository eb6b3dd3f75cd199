// The traffic flow: puts the level's moving cars in the lanes of its streets.
#pragma once
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

namespace driving {

// Sits in what the game spawns as a level's traffic, so cars drive only where the game gives it
// traffic. When it starts it spawns cars from `cars` (each a template with a VehicleController and
// a TrafficDriver) in both lanes of the live streets, spread apart and clear of the bus: `middle`
// of them at the middle quality preset, `high` at the high one, none below. The cars that leave at
// a street's end it brings back in at the far end.
class TrafficFlow : public engine::Component {
 public:
  static void describe(engine::Describe<TrafficFlow>& d);
  engine::Array<engine::TemplateRef> cars;
  int middle = 3;
  int high = 6;
  float spacing = 25.0f;     // m at least between two cars of one lane as they start
  float keep_clear = 35.0f;  // m from the bus within which no car starts

  void start() override;
  // Brings back, now and then, the cars gone off their street's end.
  void update() override;

 private:
  float since_ = 0.0f;
};

}  // namespace driving
