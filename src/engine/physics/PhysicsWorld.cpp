// The Bullet world of one scene: keeps bodies and colliders in line with the live objects, steps
// the simulation and turns Bullet's contact manifolds into trigger and collision events. One long
// file because the body and collider records, the step and the events share one private Impl whose
// records point at each other; apart, each piece would need all of it.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Bodies meet everything; static colliders and triggers meet bodies only, so kinematic bodies
// still get trigger and collision events against the level.
constexpr int kBodyGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kBodyMask = kBodyGroup | kStaticGroup | kTriggerGroup;
constexpr int kOtherMask = kBodyGroup;

// What a Bullet collision object stands for, kept in its user index; the user pointer is the record.
enum Kind : int { kBodyKind = 1, kSolidKind = 2, kTriggerKind = 3 };

// Bullet keeps a contact manifold and an algorithm for every overlapping pair (about 1 KB), so a
// heap of overlapping boxes grows by their square: 1,000 took 1.8 GB. A level keeps a few hundred.
constexpr int kMaxPairs = 20000;

// The usual group and mask test, and past kMaxPairs no new pair: those boxes pass through each
// other until pairs end, and the log says so once a world.
struct PairLimit : btOverlapFilterCallback {
  btOverlappingPairCache* cache = nullptr;
  mutable bool warned = false;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    if (cache->getNumOverlappingPairs() < kMaxPairs) return true;
    if (!warned) {
      warned = true;
      warn("physics: more than " + std::to_string(kMaxPairs) +
           " pairs of boxes overlap; the boxes of further pairs pass through each other");
    }
    return false;
  }
};

constexpr float kMinHalfExtent = 0.0005f;
// Bullet's default 0.8 m/s would freeze a bus that is still rolling slowly.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat to_glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

glm::mat4 local_matrix(const GameObject& o) {
  return glm::translate(glm::mat4(1.0f), o.local_position()) * glm::mat4_cast(o.local_rotation()) *
         glm::scale(glm::mat4(1.0f), o.local_scale());
}

// Calls one contact method on the live components of `self`. The list is copied first because a
// handler may add components; an object destroyed meanwhile hears nothing more.
void deliver_side(GameObject& self, GameObject& other, Contact kind) {
  if (self.destroyed()) return;
  constexpr std::size_t kInline = 16;
  std::array<Component*, kInline> inline_list;
  std::vector<Component*> heap_list;
  const auto& comps = self.components();
  const std::size_t n = comps.size();
  Component** list = inline_list.data();
  if (n > kInline) {
    heap_list.resize(n);
    list = heap_list.data();
  }
  for (std::size_t i = 0; i < n; ++i) list[i] = comps[i].get();
  for (std::size_t i = 0; i < n; ++i) {
    if (self.destroyed()) return;
    Component* c = list[i];
    if (!c->is_live()) continue;
    guarded(*c, [&] {
      switch (kind) {
        case Contact::trigger_enter: c->on_trigger_enter(other); break;
        case Contact::trigger_stay: c->on_trigger_stay(other); break;
        case Contact::trigger_exit: c->on_trigger_exit(other); break;
        case Contact::collision_enter: c->on_collision_enter(other); break;
      }
    });
  }
}

}  // namespace

void deliver_contact(GameObject& a, GameObject& b, Contact kind) {
  deliver_side(a, b, kind);
  deliver_side(b, a, kind);
}

struct ColliderRec;

struct BodyRec {
  RigidBody* rb = nullptr;
  GameObject* obj = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> parts;       // the compound's children, in order
  std::vector<ColliderRec*> next_parts;  // what this step's walk found
  std::size_t index = 0;                 // in Impl::bodies
  unsigned seen = 0;
  bool registered = false;  // live: its component started or was switched on, and not off since
  bool in_world = false;
  bool dirty = true;  // the compound and the mass must be rebuilt
  bool was_active = false;
  float mass = 0.0f;  // as last given to Bullet
  // This step's pose of the centre of mass, from the object, and the scale the parts were built at.
  glm::vec3 pose_pos{0.0f};
  glm::quat pose_rot{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 com{0.0f};
  glm::vec3 scale{1.0f};
  // The object's local transform as last written from Bullet: a change means code moved it.
  glm::vec3 local_pos{0.0f};
  glm::quat local_rot{1.0f, 0.0f, 0.0f, 0.0f};
  // The pose last given to a kinematic body; Bullet turns a change into the body's velocity.
  glm::vec3 kin_pos{0.0f};
  glm::quat kin_rot{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 push{0.0f};  // this step's contact normals, summed, into the body
};

enum class Role { none, part, solid, trigger };

struct ColliderRec {
  BoxCollider* bc = nullptr;
  GameObject* obj = nullptr;
  std::unique_ptr<btBoxShape> box;
  std::unique_ptr<btCollisionObject> co;  // for solid and trigger colliders
  glm::vec3 half{-1.0f};                  // the box's half extents
  Role role = Role::none;
  BodyRec* owner = nullptr;  // the body whose compound holds the box
  ObjectId host = 0;         // the body object a trigger rides with, which it never reports
  std::size_t index = 0;     // in Impl::colliders
  unsigned seen = 0;
  bool registered = false;
  bool in_world = false;
  bool placed = false;
  // A settled collider is a static one that stood still through a whole step: the steps pass it by
  // until its object moves or something that could change what it is happens (see Impl::wake).
  bool settled = false;
  bool awake_listed = false;           // in Impl::awake
  ColliderRec* next_on_object = nullptr;  // the other colliders of the same object
  // The body found by the last search up the parents, good while Impl::owner_epoch stays.
  BodyRec* found_owner = nullptr;
  unsigned owner_epoch = 0;
  // What the last sync was worked out from, so an unmoved static costs nothing.
  std::uint32_t world_version = 0;
  glm::vec3 size{0.0f};
  glm::vec3 center{0.0f};
  // Part: pose in the body's frame; otherwise the world pose.
  glm::vec3 pos{0.0f};
  glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
};

namespace {

enum class PairKind : std::uint8_t { trigger, collision };

// An ongoing contact between two objects. `a_src` / `b_src` are the records behind each side, so
// removing one ends exactly its pairs.
struct Pair {
  PairKind kind;
  ObjectId a_id, b_id;
  GameObject* a;
  GameObject* b;
  const void* a_src;
  const void* b_src;
  bool announced = false;  // its enter event has been delivered
  bool dead = false;       // ended by a removal; dropped at the next compaction

  auto key() const { return std::tuple(kind, a_id, b_id); }
};

struct Exit {
  GameObject* a;
  GameObject* b;
  const GameObject* leaving;  // hears nothing: it is being destroyed
};

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(Scene& s) : scene(s) {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Statics are moved by hand and then re-boxed explicitly; only active objects need it each step.
    world.setForceUpdateAllAabbs(false);
    pair_limit.cache = broadphase.getOverlappingPairCache();
    pair_limit.cache->setOverlapFilterCallback(&pair_limit);
  }
  ~Impl();

  // Bullet's default pools hold 4096 contact manifolds and algorithms, written through when made
  // (4.4 MB resident in every scene, the menus too); a level uses a few hundred, and past the pool
  // Bullet allocates each one by itself, so a small pool changes nothing but the memory.
  static btDefaultCollisionConstructionInfo small_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
  }

  Scene& scene;
  btDefaultCollisionConfiguration config{small_pools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  PairLimit pair_limit;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<ColliderRec*> awake;  // the colliders each step looks at: all but the settled
  unsigned stamp = 0;
  // Moves on when a body joins or leaves or an object takes a new parent: colliders search again.
  unsigned owner_epoch = 1;
  std::vector<const GameObject*> chain;  // scratch for a part's way up to its body
  bool writing = false;     // writing Bullet's poses back: the objects' moves are not teleports
  bool delivering = false;  // in the step's event loop: exits raised by handlers wait their turn

  std::vector<Pair> pairs;    // this step's contacts, sorted by key
  std::vector<Pair> scratch;  // the next step's, while they are gathered
  std::vector<Exit> exits;
  std::vector<Exit> late_exits;  // pairs ended by a handler during the event loop
  std::vector<std::uint32_t> enters, stays;

  static BodyRec* rec(const RigidBody& rb) {
    return rb.body ? static_cast<BodyRec*>(static_cast<btRigidBody*>(rb.body)->getUserPointer()) : nullptr;
  }
  static ColliderRec* rec(const BoxCollider& bc) {
    return bc.shape ? static_cast<ColliderRec*>(static_cast<btBoxShape*>(bc.shape)->getUserPointer()) : nullptr;
  }

  BodyRec& body_rec(RigidBody& rb);
  ColliderRec& collider_rec(BoxCollider& bc);
  BodyRec* owner_of(ColliderRec& c);
  void sync_body(BodyRec& r);
  void sync_collider(ColliderRec& c);
  void finish_body(BodyRec& r, float dt);
  void rebuild(BodyRec& r);
  void detach(ColliderRec& c);
  void take_out(BodyRec& r);
  void take_out(ColliderRec& c);
  void place(BodyRec& r, const glm::vec3& pos, const glm::quat& rot, bool keep_velocity);
  void wake(ColliderRec& c) {
    c.settled = false;
    if (c.awake_listed) return;
    c.awake_listed = true;
    awake.push_back(&c);
  }
  // At the next step, once however many asked.
  void wake_all() { wake_all_pending = true; }
  bool wake_all_pending = false;
  void sync_colliders();
  void write_back();
  void gather_contacts();
  void deliver_events();
  void deliver_late();
  static void deliver_exit(const Exit& e) {
    if (e.a != e.leaving) deliver_side(*e.a, *e.b, Contact::trigger_exit);
    if (e.b != e.leaving) deliver_side(*e.b, *e.a, Contact::trigger_exit);
  }
  void end_pairs(const void* src, const GameObject* leaving, bool announce);
  void compact_pairs() {
    std::erase_if(pairs, [](const Pair& p) { return p.dead; });
  }
  template <class R>
  static void drop(std::vector<std::unique_ptr<R>>& list, R& r) {
    const std::size_t i = r.index;
    if (i + 1 != list.size()) {
      std::swap(list[i], list.back());
      list[i]->index = i;
    }
    list.pop_back();
  }
};

PhysicsWorld::Impl::~Impl() {
  // The components may outlive the world at unload: they must find no Bullet objects behind them.
  for (auto& r : bodies) {
    if (r->in_world) world.removeRigidBody(r->body.get());
    r->rb->body = nullptr;
  }
  for (auto& c : colliders) {
    if (c->in_world) world.removeCollisionObject(c->co.get());
    c->bc->shape = nullptr;
  }
  bodies.clear();
  colliders.clear();
}

BodyRec& PhysicsWorld::Impl::body_rec(RigidBody& rb) {
  if (BodyRec* r = rec(rb)) return *r;
  auto r = std::make_unique<BodyRec>();
  r->rb = &rb;
  r->obj = &rb.object();
  r->compound = std::make_unique<btCompoundShape>(false);  // a handful of boxes: no tree needed
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, r->compound.get());
  r->body = std::make_unique<btRigidBody>(info);
  r->body->setUserPointer(r.get());
  r->body->setUserIndex(kBodyKind);
  r->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  r->index = bodies.size();
  rb.body = r->body.get();
  if (!r->obj->body_) r->obj->body_ = &rb;
  bodies.push_back(std::move(r));
  return *bodies.back();
}

ColliderRec& PhysicsWorld::Impl::collider_rec(BoxCollider& bc) {
  if (ColliderRec* c = rec(bc)) return *c;
  auto c = std::make_unique<ColliderRec>();
  c->bc = &bc;
  c->obj = &bc.object();
  c->index = colliders.size();
  // A box from the start, so the component finds its record (and frees it) before the first step;
  // the first sync gives it its real size.
  c->box = std::make_unique<btBoxShape>(btVector3(kMinHalfExtent, kMinHalfExtent, kMinHalfExtent));
  c->box->setUserPointer(c.get());
  bc.shape = c->box.get();
  c->next_on_object = static_cast<ColliderRec*>(c->obj->colliders_);
  c->obj->colliders_ = c.get();
  colliders.push_back(std::move(c));
  return *colliders.back();
}

// The nearest body at or above the collider's object, which the collider's box is part of.
BodyRec* PhysicsWorld::Impl::owner_of(ColliderRec& c) {
  if (c.owner_epoch == owner_epoch) return c.found_owner;
  BodyRec* found = nullptr;
  for (const GameObject* o = c.obj; o && !found; o = o->parent())
    if (RigidBody* rb = o->body_; rb && rb->is_live())
      if (BodyRec* r = rec(*rb); r && r->registered) found = r;
  c.found_owner = found;
  c.owner_epoch = owner_epoch;
  return found;
}

void PhysicsWorld::Impl::sync_body(BodyRec& r) {
  if (!r.registered || !r.rb->is_live()) return;
  const RigidBody& rb = *r.rb;
  const GameObject& o = *r.obj;
  r.seen = stamp;
  r.next_parts.clear();
  r.pose_pos = glm::vec3(o.world_matrix() * glm::vec4(rb.center_of_mass, 1.0f));
  r.pose_rot = o.rotation();
  if (r.com != rb.center_of_mass || r.scale != o.world_scale()) {
    r.com = rb.center_of_mass;
    r.scale = o.world_scale();
    r.dirty = true;
  }
}

void PhysicsWorld::Impl::sync_collider(ColliderRec& c) {
  const BoxCollider& bc = *c.bc;
  const GameObject& o = *c.obj;
  c.seen = stamp;
  BodyRec* owner = owner_of(c);
  c.host = owner ? owner->obj->id() : 0;
  const Role role = bc.trigger ? Role::trigger : owner ? Role::part : Role::solid;
  const std::uint32_t version = o.world_version();
  if (role != Role::part && role == c.role && c.in_world && version == c.world_version && bc.size == c.size &&
      bc.center == c.center) {
    c.settled = true;  // a static that has not moved
    return;
  }
  c.world_version = version;
  c.size = bc.size;
  c.center = bc.center;

  glm::vec3 pos, half;
  glm::quat rot;
  if (role == Role::part) {
    // In the body's frame: centred on its centre of mass, scaled, unrotated by the body itself;
    // the product of the local transforms below the body, as it stays while the body moves.
    chain.clear();
    for (const GameObject* p = &o; p != owner->obj; p = p->parent()) chain.push_back(p);
    glm::mat4 rel(1.0f);
    glm::quat rel_rot(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 rel_scale(1.0f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      rel = rel * local_matrix(**it);
      rel_rot = rel_rot * (*it)->local_rotation();
      rel_scale = rel_scale * (*it)->local_scale();
    }
    const glm::vec3 body_scale = owner->obj->world_scale();
    const glm::vec3 centre = glm::vec3(rel * glm::vec4(bc.center, 1.0f));
    pos = body_scale * (centre - owner->rb->center_of_mass);
    rot = rel_rot;
    half = 0.5f * bc.size * body_scale * rel_scale;
  } else {
    pos = glm::vec3(o.world_matrix() * glm::vec4(bc.center, 1.0f));
    rot = o.rotation();
    half = 0.5f * bc.size * o.world_scale();
  }
  half = glm::max(glm::abs(half), glm::vec3(kMinHalfExtent));

  if (c.role != role || c.owner != (role == Role::part ? owner : nullptr)) {
    if (c.owner) detach(c);
    if (c.in_world) take_out(c);
    c.role = role;
    c.placed = false;
  }
  if (half != c.half) {
    if (c.owner) detach(c);
    if (c.in_world) take_out(c);
    c.box = std::make_unique<btBoxShape>(bt(half));
    c.box->setUserPointer(&c);
    c.half = half;
    c.bc->shape = c.box.get();
    c.placed = false;
  }

  if (role == Role::part) {
    if (!c.placed || pos != c.pos || rot != c.rot) owner->dirty = true;
    c.pos = pos;
    c.rot = rot;
    c.placed = true;
    owner->next_parts.push_back(&c);
    return;
  }

  if (!c.co) {
    c.co = std::make_unique<btCollisionObject>();
    c.co->setUserPointer(&c);
  }
  if (!c.in_world) {
    const bool trigger = role == Role::trigger;
    c.co->setCollisionShape(c.box.get());
    c.co->setUserIndex(trigger ? kTriggerKind : kSolidKind);
    c.co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.co->setWorldTransform(btTransform(bt(rot), bt(pos)));
    world.addCollisionObject(c.co.get(), trigger ? kTriggerGroup : kStaticGroup, kOtherMask);
    // Solid statics sleep so a resting body costs nothing; triggers stay awake to see sleeping bodies.
    c.co->forceActivationState(trigger ? ACTIVE_TAG : ISLAND_SLEEPING);
    c.in_world = true;
  } else if (pos != c.pos || rot != c.rot) {
    c.co->setWorldTransform(btTransform(bt(rot), bt(pos)));
    world.updateSingleAabb(c.co.get());
  }
  c.pos = pos;
  c.rot = rot;
  c.placed = true;
}

void PhysicsWorld::Impl::detach(ColliderRec& c) {
  BodyRec& b = *c.owner;
  b.compound->removeChildShape(c.box.get());
  std::erase(b.parts, &c);
  b.dirty = true;
  c.owner = nullptr;
}

void PhysicsWorld::Impl::take_out(BodyRec& r) {
  world.removeRigidBody(r.body.get());
  r.in_world = false;
}

void PhysicsWorld::Impl::take_out(ColliderRec& c) {
  world.removeCollisionObject(c.co.get());
  c.in_world = false;
}

void PhysicsWorld::Impl::rebuild(BodyRec& r) {
  // Out of the world while the compound changes, so Bullet drops what it cached for the old shape.
  const bool was_in = r.in_world;
  if (was_in) take_out(r);
  btCompoundShape& cs = *r.compound;
  while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
  for (ColliderRec* p : r.parts)
    if (p->owner == &r && std::find(r.next_parts.begin(), r.next_parts.end(), p) == r.next_parts.end())
      p->owner = nullptr;
  for (ColliderRec* p : r.next_parts) {
    p->owner = &r;
    cs.addChildShape(btTransform(bt(p->rot), bt(p->pos)), p->box.get());
  }
  cs.recalculateLocalAabb();
  r.parts.swap(r.next_parts);
  r.next_parts.clear();
  // Mass and inertia follow the new shape; set_kinematic re-applies both for the current flag.
  r.rb->set_kinematic(r.rb->kinematic());
  r.mass = r.rb->mass;
  r.dirty = false;
  if (was_in) {
    world.addRigidBody(r.body.get(), kBodyGroup, kBodyMask);
    r.in_world = true;
  }
}

void PhysicsWorld::Impl::place(BodyRec& r, const glm::vec3& pos, const glm::quat& rot, bool keep_velocity) {
  btRigidBody& b = *r.body;
  const btTransform t(bt(rot), bt(pos));
  b.setWorldTransform(t);
  b.setInterpolationWorldTransform(t);
  if (!keep_velocity) {
    b.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    b.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    b.setInterpolationLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    b.setInterpolationAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  }
  r.kin_pos = pos;
  r.kin_rot = rot;
  r.local_pos = r.obj->local_position();
  r.local_rot = r.obj->local_rotation();
  b.activate(true);
  if (r.in_world) world.updateSingleAabb(&b);
}

void PhysicsWorld::Impl::finish_body(BodyRec& r, float dt) {
  RigidBody& rb = *r.rb;
  btRigidBody& b = *r.body;
  const bool com_moved = r.dirty && r.in_world && !rb.kinematic();
  if (r.dirty || r.parts != r.next_parts) rebuild(r);
  if (rb.kinematic() != b.isKinematicObject() || (!rb.kinematic() && rb.mass != r.mass)) {
    rb.set_kinematic(rb.kinematic());  // a flag or mass written straight into the fields
    r.mass = rb.mass;
  }
  if (!r.in_world) {
    // New, or live again: it starts where its object is, at rest.
    place(r, r.pose_pos, r.pose_rot, false);
    b.clearForces();
    world.addRigidBody(&b, kBodyGroup, kBodyMask);
    r.in_world = true;
    r.was_active = true;
  } else if (rb.kinematic()) {
    if (r.pose_pos != r.kin_pos || r.pose_rot != r.kin_rot) {
      // Only the pose moves: Bullet derives the velocity that pushes dynamic bodies out of the way.
      b.setWorldTransform(btTransform(bt(r.pose_rot), bt(r.pose_pos)));
      r.kin_pos = r.pose_pos;
      r.kin_rot = r.pose_rot;
    }
  } else if (com_moved || r.obj->local_position() != r.local_pos || r.obj->local_rotation() != r.local_rot) {
    place(r, r.pose_pos, r.pose_rot, true);  // code moved the object, or its centre of mass changed
  }

  const btVector3 gravity = rb.use_gravity ? world.getGravity() : btVector3(0.0f, 0.0f, 0.0f);
  if (b.getGravity() != gravity) b.setGravity(gravity);
  if (b.getFriction() != rb.friction) b.setFriction(rb.friction);

  // Drag as game engines define it, v *= 1 / (1 + drag * dt) per step, applied here rather than
  // through Bullet's damping, whose (1 - d)^dt form cannot express large drags in float.
  if (!rb.kinematic() && b.isActive()) {
    if (rb.drag() > 0.0f) b.setLinearVelocity(b.getLinearVelocity() * (1.0f / (1.0f + rb.drag() * dt)));
    if (rb.angular_drag() > 0.0f)
      b.setAngularVelocity(b.getAngularVelocity() * (1.0f / (1.0f + rb.angular_drag() * dt)));
  }
}

void PhysicsWorld::Impl::write_back() {
  writing = true;
  for (auto& rp : bodies) {
    BodyRec& r = *rp;
    if (!r.in_world || r.body->isKinematicObject()) continue;
    // A body that fell asleep in this step still moved in it.
    const bool active = r.body->isActive();
    if (!active && !r.was_active) continue;
    r.was_active = active;
    const btTransform& t = r.body->getWorldTransform();
    const glm::quat rot = to_glm(t.getRotation());
    const glm::vec3 pos = to_glm(t.getOrigin()) - rot * (r.scale * r.com);
    r.obj->set_rotation(rot);
    r.obj->set_position(pos);
    r.local_pos = r.obj->local_position();
    r.local_rot = r.obj->local_rotation();
  }
  writing = false;
}

// Reads this step's contacts from the manifolds: one pair per two objects and kind, however many
// boxes touch.
void PhysicsWorld::Impl::gather_contacts() {
  scratch.clear();
  for (auto& r : bodies) r->push = glm::vec3(0.0f);
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Bullet's normal is on body 1, towards body 0: it pushes body 0, and the other way body 1.
    if (o0->getUserIndex() != kTriggerKind && o1->getUserIndex() != kTriggerKind)
      for (int k = 0; k < points; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > 0.01f) continue;
        const glm::vec3 normal = to_glm(pt.m_normalWorldOnB);
        if (o0->getUserIndex() == kBodyKind) static_cast<BodyRec*>(o0->getUserPointer())->push += normal;
        if (o1->getUserIndex() == kBodyKind) static_cast<BodyRec*>(o1->getUserPointer())->push -= normal;
      }
    if (o0->getUserIndex() > o1->getUserIndex()) std::swap(o0, o1);
    if (o0->getUserIndex() != kBodyKind) continue;
    auto* body = static_cast<BodyRec*>(o0->getUserPointer());
    Pair p{};
    if (o1->getUserIndex() == kTriggerKind) {
      auto* t = static_cast<ColliderRec*>(o1->getUserPointer());
      if (t->host == body->obj->id()) continue;
      // Bullet keeps points a little apart too; a trigger counts only a real overlap.
      bool overlap = false;
      for (int k = 0; k < points && !overlap; ++k) overlap = m->getContactPoint(k).getDistance() <= 0.0f;
      if (!overlap) continue;
      p = {PairKind::trigger, body->obj->id(), t->obj->id(), body->obj, t->obj, body, t};
    } else if (o1->getUserIndex() == kSolidKind) {
      auto* s = static_cast<ColliderRec*>(o1->getUserPointer());
      p = {PairKind::collision, body->obj->id(), s->obj->id(), body->obj, s->obj, body, s};
    } else {
      auto* other = static_cast<BodyRec*>(o1->getUserPointer());
      if (other->obj->id() < body->obj->id()) std::swap(body, other);
      p = {PairKind::collision, body->obj->id(), other->obj->id(), body->obj, other->obj, body, other};
    }
    if (p.a == p.b) continue;
    scratch.push_back(p);
  }
  std::sort(scratch.begin(), scratch.end(), [](const Pair& x, const Pair& y) { return x.key() < y.key(); });
  scratch.erase(std::unique(scratch.begin(), scratch.end(),
                            [](const Pair& x, const Pair& y) { return x.key() == y.key(); }),
                scratch.end());

  // Compare with the last step's pairs: exits, then enters, then stays, each in key order.
  compact_pairs();
  exits.clear();
  enters.clear();
  stays.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs.size() || j < scratch.size()) {
    if (j == scratch.size() || (i < pairs.size() && pairs[i].key() < scratch[j].key())) {
      if (pairs[i].kind == PairKind::trigger) exits.push_back({pairs[i].a, pairs[i].b, nullptr});
      ++i;
    } else if (i == pairs.size() || scratch[j].key() < pairs[i].key()) {
      enters.push_back(static_cast<std::uint32_t>(j++));
    } else {
      scratch[j].announced = true;
      if (scratch[j].kind == PairKind::trigger) stays.push_back(static_cast<std::uint32_t>(j));
      ++i;
      ++j;
    }
  }
  pairs.swap(scratch);
}

void PhysicsWorld::Impl::deliver_events() {
  // Handlers may switch objects off meanwhile: that ends their pairs (see end_pairs), and a pair
  // ended so hears nothing more in this step. `pairs` does not move while this runs.
  delivering = true;
  for (const Exit& e : exits) {
    deliver_contact(*e.a, *e.b, Contact::trigger_exit);
    deliver_late();
  }
  for (std::uint32_t k : enters) {
    Pair& p = pairs[k];
    if (p.dead) continue;
    p.announced = true;
    deliver_contact(*p.a, *p.b, p.kind == PairKind::trigger ? Contact::trigger_enter : Contact::collision_enter);
    deliver_late();
  }
  for (std::uint32_t k : stays) {
    Pair& p = pairs[k];
    if (p.dead) continue;
    deliver_contact(*p.a, *p.b, Contact::trigger_stay);
    deliver_late();
  }
  delivering = false;
  compact_pairs();
}

// Objects are only freed at the end of the frame, so the queued pointers still hold.
void PhysicsWorld::Impl::deliver_late() {
  for (std::size_t i = 0; i < late_exits.size(); ++i) deliver_exit(Exit(late_exits[i]));
  late_exits.clear();
}

// Ends every pair that `src` takes part in. A trigger pair already announced gets its exit now,
// while both objects still exist (or after the current event, inside the step's event loop);
// `leaving` (an object being destroyed, still marked live) hears none.
void PhysicsWorld::Impl::end_pairs(const void* src, const GameObject* leaving, bool announce) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    Pair& p = pairs[i];
    if (p.dead || (p.a_src != src && p.b_src != src)) continue;
    p.dead = true;
    if (!announce || p.kind != PairKind::trigger || !p.announced) continue;
    const Exit e{p.a, p.b, leaving};
    if (delivering)
      late_exits.push_back(e);
    else
      deliver_exit(e);
  }
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(double dt) {
  if (!(dt > 0.0)) return;  // time stopped: nothing moves and nothing is reported
  Impl& w = *impl_;
  const float fdt = static_cast<float>(dt);
  ++w.stamp;
  // Only what registered (started or switched on, not off since) and is live now takes part; the
  // rest is taken out of Bullet below, as a switched-off object's must be.
  for (auto& r : w.bodies) w.sync_body(*r);
  w.sync_colliders();
  for (auto& r : w.bodies) {
    if (r->seen == w.stamp)
      w.finish_body(*r, fdt);
    else if (r->in_world)
      w.take_out(*r);
  }
  w.world.stepSimulation(fdt, 0, fdt);  // exactly one internal step of dt
  w.world.updateAabbs();                // so ray casts between steps see where bodies are now
  w.write_back();
  w.gather_contacts();
  w.deliver_events();
}

// The settled are registered, live and in the world as they were: each stays so until woken.
void PhysicsWorld::Impl::sync_colliders() {
  if (wake_all_pending) {
    wake_all_pending = false;
    for (auto& c : colliders) wake(*c);
  }
  for (ColliderRec* c : awake)
    if (c->registered && c->bc->is_live()) sync_collider(*c);
  std::erase_if(awake, [this](ColliderRec* c) {
    if (c->seen != stamp && c->in_world) take_out(*c);
    const bool stays = c->seen == stamp && !c->settled;
    c->awake_listed = stays;
    return !stays;
  });
}

void PhysicsWorld::moved(GameObject& object) {
  Impl& w = *impl_;
  if (w.writing) return;
  const RigidBody* rb = object.body_;
  BodyRec* r = rb ? Impl::rec(*rb) : nullptr;
  if (!r) return;  // not in Bullet yet: it will start where the object is
  // The centre of mass as the parts were built; a change to it is picked up by the next step.
  const glm::vec3 pos = glm::vec3(object.world_matrix() * glm::vec4(r->com, 1.0f));
  w.place(*r, pos, object.rotation(), !rb->kinematic());
}

void PhysicsWorld::remove(RigidBody& body) {
  Impl& w = *impl_;
  BodyRec* r = Impl::rec(body);
  if (!r) return;
  if (r->registered) {
    r->registered = false;
    ++w.owner_epoch;
    w.wake_all();
  }
  if (r->in_world) w.take_out(*r);
  // Still live here means on_disable runs for a destroy: that object hears no exit of its own.
  w.end_pairs(r, body.is_live() ? &body.object() : nullptr, true);
}

void PhysicsWorld::remove(BoxCollider& collider) {
  Impl& w = *impl_;
  ColliderRec* c = Impl::rec(collider);
  if (!c) return;
  c->registered = false;
  c->settled = false;
  if (c->owner) w.detach(*c);
  if (c->in_world) w.take_out(*c);
  c->role = Role::none;
  w.end_pairs(c, collider.is_live() ? &collider.object() : nullptr, true);
}

void PhysicsWorld::forget(RigidBody& body) {
  Impl& w = *impl_;
  BodyRec* r = Impl::rec(body);
  if (!r) return;
  if (r->in_world) w.take_out(*r);
  w.end_pairs(r, nullptr, false);
  for (ColliderRec* p : r->parts)
    if (p->owner == r) p->owner = nullptr;
  if (r->obj->body_ == &body) r->obj->body_ = nullptr;
  ++w.owner_epoch;
  w.wake_all();
  body.body = nullptr;
  Impl::drop(w.bodies, *r);
}

void PhysicsWorld::forget(BoxCollider& collider) {
  Impl& w = *impl_;
  ColliderRec* c = Impl::rec(collider);
  if (!c) return;
  if (c->owner) w.detach(*c);
  if (c->in_world) w.take_out(*c);
  w.end_pairs(c, nullptr, false);
  if (c->awake_listed) std::erase(w.awake, c);
  if (c->obj->colliders_ == c)
    c->obj->colliders_ = c->next_on_object;
  else
    for (auto* p = static_cast<ColliderRec*>(c->obj->colliders_); p; p = p->next_on_object)
      if (p->next_on_object == c) {
        p->next_on_object = c->next_on_object;
        break;
      }
  collider.shape = nullptr;
  Impl::drop(w.colliders, *c);
}

void PhysicsWorld::add(RigidBody& body) {
  Impl& w = *impl_;
  BodyRec& r = w.body_rec(body);
  if (r.registered) return;
  r.registered = true;
  ++w.owner_epoch;
  w.wake_all();
}

void PhysicsWorld::add(BoxCollider& collider) {
  ColliderRec& c = impl_->collider_rec(collider);
  c.registered = true;
  impl_->wake(c);
}

void PhysicsWorld::reparented() {
  ++impl_->owner_epoch;
  impl_->wake_all();
}

void PhysicsWorld::liveness_changed() { impl_->wake_all(); }

void PhysicsWorld::colliders_moved(void* first) {
  for (auto* c = static_cast<ColliderRec*>(first); c; c = c->next_on_object)
    if (c->settled) impl_->wake(*c);
}

void* PhysicsWorld::bullet_world() const { return &impl_->world; }

namespace {

// The nearest solid hit, passing through triggers and the caller's own body.
struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
  SolidRay(const btVector3& from, const btVector3& to, const btCollisionObject* ignore)
      : ClosestRayResultCallback(from, to), ignore_(ignore) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return co != ignore_ && co->getUserIndex() != kTriggerKind;
  }
  const btCollisionObject* ignore_;
};

}  // namespace

glm::vec3 RigidBody::contact_push() const {
  const auto* b = static_cast<const btRigidBody*>(body);
  const auto* r = b ? static_cast<const BodyRec*>(b->getUserPointer()) : nullptr;
  if (!r || glm::dot(r->push, r->push) < 1e-8f) return glm::vec3(0.0f);
  return glm::normalize(r->push);
}

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, const RigidBody* ignore) const {
  const float length = glm::length(to - from);
  if (!(length > 1e-6f)) return std::nullopt;
  const btCollisionObject* own = ignore ? static_cast<const btRigidBody*>(ignore->body) : nullptr;
  if (ray_log_) ray_log_->push_back({from, to, own});
  SolidRay ray(bt(from), bt(to), own);
  // The default box ray test drifts by centimetres on large boxes (a long road slab), which
  // makes the bus's wheels jitter; the GJK cast is exact at any size.
  ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  impl_->world.rayTest(bt(from), bt(to), ray);
  if (!ray.hasHit()) return std::nullopt;
  const btCollisionObject* co = ray.m_collisionObject;
  GameObject* object = co->getUserIndex() == kBodyKind ? static_cast<const BodyRec*>(co->getUserPointer())->obj
                                                       : static_cast<const ColliderRec*>(co->getUserPointer())->obj;
  return RayHit{to_glm(ray.m_hitPointWorld), glm::normalize(to_glm(ray.m_hitNormalWorld)),
                length * ray.m_closestHitFraction, object};
}

}  // namespace engine
