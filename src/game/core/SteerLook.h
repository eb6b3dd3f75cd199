// SteerLook: the on-screen steering wheel turns and the joystick's knob moves with the steering.
#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// Shows the steering the bus is given (a finger, pad or tilt as held, the keys as the bus applies
// them): `wheel`'s shapes turn by up to `turn` degrees, `knob` slides up to `travel` reference
// pixels sideways.
class SteerLook : public engine::Component {
 public:
  static void describe(engine::Describe<SteerLook>& d);

  engine::ObjRef wheel;  // its UiShape and its children's turn
  engine::ObjRef knob;   // a UiRect moved from where the scene data put it
  float turn = 120.0f;
  float travel = 70.0f;
  float steer = 0.0f;  // as shown, -1 left to 1 right

  void update() override;

 private:
  bool placed_ = false;
  glm::vec2 knob_home_{0.0f};
};
