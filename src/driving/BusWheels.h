// The bus's wheel models roll with the ground they cover and the front pair turns with the steering.
#pragma once
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}  // namespace engine

namespace driving {

class VehicleController;

// On the bus, beside its driving controller; moves only the wheel objects' own rotation.
class BusWheels : public engine::Component {
 public:
  static void describe(engine::Describe<BusWheels>& d);
  engine::ObjRef front_left, front_right, rear_left, rear_right;

  void start() override;
  void update() override;
  float roll() const { return roll_; }  // radians turned so far

 private:
  const VehicleController* controller_ = nullptr;
  glm::quat rest_[4];
  float roll_ = 0.0f;
};

}  // namespace driving
