// Scene objects: on/off propagation to components, transforms and children.
#include "engine/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

// Keeps two kinds of derived state in step across a tree of objects: whether each one is live, and
// its world transform. Live flags are pushed down at once by refresh_live, and only then does
// propagate_live tell components. Transforms work the other way: a setter stamps the change and
// marks the subtree dirty, and the matrices are worked out at the next read, parents first.
GameObject::GameObject(Scene& scene, ObjectId id, std::string name) : scene_(scene), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() {
  forget_found(true);  // a component's destructor that asks must not be told of one already freed
  components_.clear();
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

void GameObject::init_active(bool on) {
  active_ = on;
  refresh_live();
  scene_.update_reorder();
  scene_.physics().liveness_changed();
}

// Setting the state it already has changes no flag, but a live object's own enabled components get
// on_shown_again. Under a parent that is off, the switch is only recorded, since live_ stays
// false.
void GameObject::set_active(bool on) {
  if (active_ == on) {
    if (on && live_)
      for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component& c = *components_[i]; c.enabled()) guarded(c, [&] { c.on_shown_again(); });
    return;
  }
  const bool was_live = live_;
  active_ = on;
  // The whole subtree's flags are settled before the first callback, so a component asking about
  // any object in it sees the new state.
  refresh_live();
  if (was_live != live_) propagate_live(was_live);
}

void GameObject::refresh_live() {
  const bool live = active_ && !destroyed_ && (!parent_ || parent_->live_);
  if (live == live_) return;
  live_ = live;
  for (GameObject* c : children_) c->refresh_live();
}

// Tells the components whose liveness changed with this object's switch, children included.
void GameObject::propagate_live(bool was_live) {
  // Children hear before this object's own components. A child whose own switch is off is skipped
  // with everything below it, as its liveness did not change.
  for (GameObject* c : children_)
    if (c->active_) c->propagate_live(was_live);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (!c.enabled()) continue;
    // Goes by the argument, not live_: Scene::destroy calls this while the flag is still true.
    if (was_live) {
      scene_.update_left();
      scene_.scheduler().stop_sequences(c);
      guarded(c, [&] { c.on_disable(); });
    } else {
      guarded(c, [&] { c.on_enable(); });
      // A first start is only queued, so on_enable runs before start().
      if (!c.started_)
        scene_.queue_start(c);
      else
        scene_.update_joined(c);
    }
  }
}

namespace {
// translate(p) * rotate(r) * scale(s), written out: the products of those matrices add only zeros,
// so this is the same matrix without two full multiplications.
glm::mat4 local_matrix(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
  const glm::mat3 rot = glm::mat3_cast(r);
  return {glm::vec4(rot[0] * s.x, 0.0f), glm::vec4(rot[1] * s.y, 0.0f), glm::vec4(rot[2] * s.z, 0.0f),
          glm::vec4(p, 1.0f)};
}
}  // namespace

void GameObject::refresh_world() const {
  const glm::mat4 local = local_matrix(local_position_, local_rotation_, local_scale_);
  if (parent_) {
    // Called for its side effect: it brings the parent's cache up to date, so the three fields
    // read below are current.
    parent_->world_matrix();
    world_ = parent_->world_ * local;
    world_rot_ = parent_->world_rot_ * local_rotation_;
    world_scale_ = parent_->world_scale_ * local_scale_;
  } else {
    world_ = local;
    world_rot_ = local_rotation_;
    world_scale_ = local_scale_;
  }
  ++world_version_;
  dirty_ = false;
}

void GameObject::mark_dirty() {
  // Relies on everything below a dirty object being dirty already. Colliders are therefore
  // reported only on the change from clean to dirty.
  if (dirty_) return;
  dirty_ = true;
  if (colliders_) scene_.physics().colliders_moved(colliders_);
  for (GameObject* c : children_) c->mark_dirty();
}

glm::vec3 GameObject::position() const {
  // Needs only the parent's matrix, so this object's own cache stays as it was. With a parent at x
  // = 1 scaled by 2, local x = 3 gives 7.
  return parent_ ? glm::vec3(parent_->world_matrix() * glm::vec4(local_position_, 1.0f)) : local_position_;
}

void GameObject::set_local_position(const glm::vec3& p) {
  local_position_ = p;
  local_changed();
}

void GameObject::set_local_rotation(const glm::quat& q) {
  local_rotation_ = q;
  local_changed();
}

void GameObject::set_local_scale(const glm::vec3& s) {
  local_scale_ = s;
  local_changed();
}

void GameObject::moved() {
  local_changed();
  if (body_) scene_.physics().moved(*this);
}

void GameObject::set_position(const glm::vec3& world) {
  // The parent's matrix must be invertible, so no axis of its scale may be 0.
  local_position_ = parent_ ? glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(world, 1.0f)) : world;
  moved();
}

void GameObject::set_rotation(const glm::quat& world) {
  local_rotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
  moved();
}

void GameObject::set_pose(const glm::vec3& world_position, const glm::quat& world_rotation) {
  if (parent_) {
    local_rotation_ = glm::inverse(parent_->rotation()) * world_rotation;
    local_position_ = glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(world_position, 1.0f));
  } else {
    local_rotation_ = world_rotation;
    local_position_ = world_position;
  }
  moved();
}

GameObject& GameObject::child(std::size_t k) const {
  if (k >= children_.size())
    missing("object \"" + path() + "\"",
            "has no child " + std::to_string(k) + " (" + std::to_string(children_.size()) + " children)");
  return *children_[k];
}

// Local values are kept, so the object's place in the world shifts with the new parent. Null makes
// it a root.
void GameObject::set_parent(GameObject* parent) {
  auto& from = parent_ ? parent_->children_ : scene_.roots_;
  std::erase(from, this);
  parent_ = parent;
  (parent ? parent->children_ : scene_.roots_).push_back(this);
  // As before the flag was kept: a new parent changes what is live without anyone hearing of it.
  refresh_live();
  // Cleared so that mark_dirty does not return early: an object already dirty would otherwise not
  // report its colliders under the new parent.
  dirty_ = false;
  local_changed();
  scene_.physics().reparented();
  scene_.update_reorder();
}

GameObject* GameObject::find_child(const std::string& name) const {
  // Looks at direct children only; of several with the same name, the first in child order wins.
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Component& GameObject::add_component(std::unique_ptr<Component> component) {
  component->object_ = this;
  // A remembered "none" for this type would otherwise hide the new component from get().
  forget_found();
  components_.push_back(std::move(component));
  return *components_.back();
}

}  // namespace engine
