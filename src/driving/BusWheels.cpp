// Turning the bus's wheel models from its speed and steering.
#include "driving/BusWheels.h"

#include <cmath>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

void BusWheels::describe(engine::Describe<BusWheels>& d) {
  d.field("front_left", &BusWheels::front_left)
      .field("front_right", &BusWheels::front_right)
      .field("rear_left", &BusWheels::rear_left)
      .field("rear_right", &BusWheels::rear_right);
}

void BusWheels::start() {
  controller_ = object().get<VehicleController>();
  const engine::ObjRef* wheels[] = {&front_left, &front_right, &rear_left, &rear_right};
  for (int i = 0; i < 4; ++i)
    if (engine::GameObject* w = wheels[i]->get()) rest_[i] = w->local_rotation();
}

void BusWheels::update() {
  if (!controller_) return;
  const float dt = static_cast<float>(engine::delta_time());
  const float radius = controller_->wheel_radius > 0.01f ? controller_->wheel_radius : 0.5f;
  roll_ = std::fmod(roll_ + controller_->current_speed() / 3.6f * dt / radius, 6.2831853f);
  const float steer = glm::radians(controller_->steer_angle());
  const engine::ObjRef* wheels[] = {&front_left, &front_right, &rear_left, &rear_right};
  for (int i = 0; i < 4; ++i) {
    engine::GameObject* w = wheels[i]->get();
    if (!w) continue;
    // Steer about the bus's up axis, then the wheel's rest pose, then roll about its own axle (local y).
    const glm::quat yaw = glm::angleAxis(i < 2 ? steer : 0.0f, glm::vec3(0, 1, 0));
    w->set_local_rotation(yaw * rest_[i] * glm::angleAxis(-roll_, glm::vec3(0, 1, 0)));
  }
}

}  // namespace driving
