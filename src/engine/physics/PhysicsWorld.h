// The Bullet world of one scene: bodies and colliders follow the scene's live objects, and the
// world reports trigger entry, stay and exit and collision starts to the components of both objects.
#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Scene;
class GameObject;
class RigidBody;
class BoxCollider;

struct RayHit {
  glm::vec3 point;
  glm::vec3 normal;
  float distance;
  GameObject* object;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();

  // One fixed step of `dt` seconds of game time: brings Bullet in line with the live objects,
  // steps it, writes dynamic bodies back to their objects and delivers the contact events.
  void step(double dt);
  // A component started or was switched on: from the next step it takes part while it is live.
  void add(RigidBody& body);
  void add(BoxCollider& collider);
  // An object took a new parent: the colliders look for the body they belong to again.
  void reparented();
  // Objects may have become live or not without their components hearing of it.
  void liveness_changed();
  // An object with colliders (`first`, the object's list of them) or one of its parents moved.
  void colliders_moved(void* first);
  // An object with a body was placed by code: Bullet takes its transform as it is now.
  void moved(GameObject& object);
  // A component switched off: out of the Bullet world, and the trigger zones it was in hear it leave.
  void remove(RigidBody& body);
  void remove(BoxCollider& collider);
  // A component going away for good: its Bullet objects are freed and its contacts dropped without
  // events, since at unload the objects on the other side may already be gone.
  void forget(RigidBody& body);
  void forget(BoxCollider& collider);
  // Nearest solid (non-trigger) hit along a ray, ignoring the body `ignore` (and its colliders).
  std::optional<RayHit> raycast(const glm::vec3& from, const glm::vec3& to, const RigidBody* ignore) const;

  // For the floor benchmark, which clones this world: the Bullet world itself (a
  // btDiscreteDynamicsWorld), and the ray casts made while a log is set (`ignore` is a btRigidBody).
  struct RayCast {
    glm::vec3 from, to;
    const void* ignore;
  };
  void* bullet_world() const;
  void record_rays(std::vector<RayCast>* log) { ray_log_ = log; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::vector<RayCast>* ray_log_ = nullptr;
};

enum class Contact { trigger_enter, trigger_stay, trigger_exit, collision_enter };

// Tells the components of both objects, each call guarded, as the physics does for a contact.
void deliver_contact(GameObject& a, GameObject& b, Contact kind);

}  // namespace engine
