// Rigid bodies and box colliders: their settings act on the Bullet body the scene's physics world
// made for them, and switching one off takes it out of that world.
#include "engine/physics/Physics.h"

#include <glm/common.hpp>

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Bullet takes a zero mass for a static body; a dynamic one never gets that.
constexpr float kMinMass = 1e-4f;

btRigidBody* bullet(void* body) { return static_cast<btRigidBody*>(body); }
btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

// Drag is applied by the world at each step from these values.
void RigidBody::set_drag(float d) { drag_ = d; }
void RigidBody::set_angular_drag(float d) { angular_drag_ = d; }

void RigidBody::set_kinematic(bool k) {
  kinematic_ = k;
  btRigidBody* b = bullet(body);
  if (!b) return;
  const btVector3 zero(0.0f, 0.0f, 0.0f);
  // CF_STATIC_OBJECT, which setMassProps(0) sets, stays off: Bullet keeps static bodies out of its
  // list of moving ones, and the body must be able to turn dynamic again without leaving the world.
  if (k) {
    b->setMassProps(0.0f, zero);
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setLinearVelocity(zero);
    b->setAngularVelocity(zero);
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    const float m = std::max(mass, kMinMass);
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    b->getCollisionShape()->calculateLocalInertia(m, inertia);
    b->setMassProps(m, inertia);
    b->setCollisionFlags(b->getCollisionFlags() &
                         ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    b->forceActivationState(ACTIVE_TAG);
    b->setDeactivationTime(0.0f);
  }
  b->updateInertiaTensor();
}

glm::vec3 RigidBody::velocity() const {
  const btRigidBody* b = bullet(body);
  return b ? to_glm(b->getLinearVelocity()) : glm::vec3(0.0f);
}

void RigidBody::set_velocity(const glm::vec3& v) {
  btRigidBody* b = bullet(body);
  if (!b) return;
  b->setLinearVelocity(bt(v));
  b->activate(true);
}

glm::vec3 RigidBody::angular_velocity() const {
  const btRigidBody* b = bullet(body);
  return b ? to_glm(b->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::add_force(const glm::vec3& world_force, const glm::vec3& world_point) {
  btRigidBody* b = bullet(body);
  if (!b || kinematic_) return;
  b->applyForce(bt(world_force), bt(world_point) - b->getCenterOfMassPosition());
  b->activate(true);  // a sleeping body would ignore the push
}

void RigidBody::add_torque(const glm::vec3& world_torque) {
  btRigidBody* b = bullet(body);
  if (!b || kinematic_) return;
  b->applyTorque(bt(world_torque));
  b->activate(true);
}

void RigidBody::start() { scene().physics().add(*this); }
void RigidBody::on_enable() { scene().physics().add(*this); }

// A Bullet object exists only while the world does: the world clears these pointers when it goes.
void RigidBody::on_disable() {
  if (body) scene().physics().remove(*this);
}

RigidBody::~RigidBody() {
  if (body) scene().physics().forget(*this);
}

void BoxCollider::start() { scene().physics().add(*this); }
void BoxCollider::on_enable() { scene().physics().add(*this); }

void BoxCollider::on_disable() {
  if (shape) scene().physics().remove(*this);
}

BoxCollider::~BoxCollider() {
  if (shape) scene().physics().forget(*this);
}

bool solid_bounds(const GameObject& o, glm::vec3& lo, glm::vec3& hi) {
  bool any = false;
  for_each_solid_box(o, [&](const BoxCollider& box) {
    const glm::vec3 a = box.center - box.size * 0.5f, b = box.center + box.size * 0.5f;
    lo = any ? glm::min(lo, a) : a;
    hi = any ? glm::max(hi, b) : b;
    any = true;
  });
  return any;
}

}  // namespace engine
