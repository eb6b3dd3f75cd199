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
  const std::size_t n = WheelColliders.size();
  if (seen_.size() != n) seen_.assign(n, Seen{});
  for (std::size_t i = 0; i < n; ++i) {
    engine::GameObject& wheel = *WheelColliders[i];
    engine::GameObject& tire = *tireMeshes[i];
    // A parked car's wheels do not move: nothing to copy while neither side changed.
    Seen& s = seen_[i];
    const std::uint32_t wv = wheel.world_version();
    if (s.wheel == &wheel && s.tire == &tire && s.wheel_version == wv && s.tire_version == tire.world_version())
      continue;
    tire.set_pose(wheel.position(), wheel.rotation());
    s = {&wheel, &tire, wv, tire.world_version()};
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
