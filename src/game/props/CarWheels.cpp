// CarWheels: wheel models follow the wheels; the car turns kinematic while the bus is around it.
#include "game/props/CarWheels.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"

void CarWheels::describe(engine::Describe<CarWheels>& d) {
  d.field("WheelColliders", &CarWheels::WheelColliders)
      .field("tireMeshes", &CarWheels::tireMeshes)
      .field("useCustomCenterOfMass", &CarWheels::useCustomCenterOfMass)
      .field("centerOfMassOffset", &CarWheels::centerOfMassOffset);
}

engine::RigidBody& CarWheels::body() const {
  auto* rb = object().get<engine::RigidBody>();
  if (!rb) engine::missing("CarWheels rigid body", "the car has no rigid body");
  return *rb;
}

void CarWheels::start() {
  if (useCustomCenterOfMass) body().center_of_mass = centerOfMassOffset;
}

void CarWheels::update() {
  for (int i = 0; i < WheelColliders.length(); ++i) {
    engine::GameObject& wheel = *WheelColliders[static_cast<std::size_t>(i)];
    engine::GameObject& tire = *tireMeshes[static_cast<std::size_t>(i)];
    tire.set_position(wheel.position());
    tire.set_rotation(wheel.rotation());
  }
}

void CarWheels::on_trigger_enter(engine::GameObject& other) {
  if (other.tag == "Player") body().set_kinematic(true);
}

void CarWheels::on_trigger_exit(engine::GameObject& other) { start_sequence(release_after(other.tag == "Player")); }

engine::Sequence CarWheels::release_after(bool was_player) {
  if (!was_player) co_return;
  co_await engine::wait(4);
  step([this] { body().set_kinematic(false); });
}

BUSLINE_COMPONENT(CarWheels)
