// CarWheels: keeps a traffic car's wheel models on its wheels and holds the car still near the bus.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
}  // namespace engine

// Sits on the car's root, next to its rigid body and the trigger that surrounds it.
class CarWheels : public engine::Component {
 public:
  static void describe(engine::Describe<CarWheels>& d);

  // The car's physical wheels. The engine has no wheel-collider component yet, so each entry is
  // the object placed where the physics puts that wheel; its world pose is the wheel's pose.
  engine::Array<engine::ObjRef> WheelColliders;
  engine::Array<engine::ObjRef> tireMeshes;  // entry i follows WheelColliders[i]
  bool useCustomCenterOfMass = false;
  glm::vec3 centerOfMassOffset{0.0f};  // in the car's local space

  void start() override;
  void update() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_trigger_exit(engine::GameObject& other) override;

 private:
  engine::RigidBody& body() const;
  // Every exit starts its own wait; only the bus's leads to releasing the car.
  engine::Sequence release_after(bool was_player);

  // Per wheel: the objects and the transform clock's reading at the last copy.
  struct Seen {
    const engine::GameObject* wheel = nullptr;
    const engine::GameObject* tire = nullptr;
    std::uint64_t copied_at = 0;
  };
  std::vector<Seen> seen_;
};
