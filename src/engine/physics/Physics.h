// Physics components: rigid bodies with drag, kinematic flag and centre of mass, and box colliders,
// solid or trigger. The Bullet world behind them lives in PhysicsWorld.
#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

template <class C>
class Describe;

class RigidBody : public Component {
 public:
  static void describe(Describe<RigidBody>& d);
  float mass = 1.0f;
  glm::vec3 center_of_mass{0.0f};
  bool use_gravity = true;
  // Of its boxes against what they touch (Bullet multiplies both sides'): low, and a glancing
  // hit slides along a wall instead of catching on it.
  float friction = 0.5f;

  // Speed-proportional damping as game engines mean it: 0 runs free, 6 brakes hard.
  float drag() const { return drag_; }
  void set_drag(float d);
  float angular_drag() const { return angular_drag_; }
  void set_angular_drag(float d);
  bool kinematic() const { return kinematic_; }
  void set_kinematic(bool k);

  glm::vec3 velocity() const;
  void set_velocity(const glm::vec3& v);
  glm::vec3 angular_velocity() const;
  void add_force(const glm::vec3& world_force, const glm::vec3& world_point);
  void add_torque(const glm::vec3& world_torque);
  // The way the solid things its boxes touched in the last step push it (the sum of their contact
  // normals, into the body, unit length), or zero when it touched nothing but triggers.
  glm::vec3 contact_push() const;

  // Set by the physics world; the world reads the fields above at each step.
  void* body = nullptr;

  // Registering with the scene's physics world on start and on switch-on, leaving it on switch-off.
  void start() override;
  void on_enable() override;
  void on_disable() override;
  ~RigidBody() override;

 private:
  friend class Describe<RigidBody>;
  float drag_ = 0.0f;
  float angular_drag_ = 0.05f;
  bool kinematic_ = false;
};

// The world reads size, center and trigger when the collider starts or is switched on, and at each
// step while it or a parent moves or rides on a body; a static one that stands still is passed by,
// so to give it new values switch it off and on.
class BoxCollider : public Component {
 public:
  static void describe(Describe<BoxCollider>& d);
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  bool trigger = false;
  void* shape = nullptr;  // owned by the physics world
  void start() override;
  void on_enable() override;
  void on_disable() override;
  ~BoxCollider() override;
};

// Calls `f` with each solid (not trigger) box collider of `o` that takes part in the physics now:
// the one walk over a body's boxes, so every caller agrees on which boxes count.
template <class F>
void for_each_solid_box(const GameObject& o, F&& f) {
  for (const auto& c : o.components()) {
    const auto* box = dynamic_cast<const BoxCollider*>(c.get());
    if (box && !box->trigger && box->is_live()) f(*box);
  }
}

// The box (in `o`'s own space, unscaled) around its solid box colliders; false when it has none.
bool solid_bounds(const GameObject& o, glm::vec3& lo, glm::vec3& hi);

}  // namespace engine
