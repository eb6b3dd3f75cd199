// Scene objects: on/off propagation to components, transforms and children.
#include "engine/scene/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, ObjectId id, std::string name) : scene_(scene), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::is_live() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

void GameObject::set_active(bool on) {
  if (active_ == on) return;
  const bool was_live = is_live();
  active_ = on;
  if (was_live != is_live()) propagate_live(was_live);
}

// Tells the components whose liveness changed with this object's switch, children included.
void GameObject::propagate_live(bool was_live) {
  for (GameObject* c : children_)
    if (c->active_) c->propagate_live(was_live);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (!c.enabled()) continue;
    if (was_live) {
      scene_.scheduler().stop_sequences(c);
      guarded(c, [&] { c.on_disable(); });
    } else {
      guarded(c, [&] { c.on_enable(); });
      if (!c.started_) scene_.queue_start(c);
    }
  }
}

glm::mat4 GameObject::world_matrix() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position) * glm::mat4_cast(local_rotation) *
                    glm::scale(glm::mat4(1.0f), local_scale);
  return parent_ ? parent_->world_matrix() * local : local;
}

glm::vec3 GameObject::position() const {
  return parent_ ? glm::vec3(parent_->world_matrix() * glm::vec4(local_position, 1.0f)) : local_position;
}

glm::quat GameObject::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation : local_rotation;
}

void GameObject::set_position(const glm::vec3& world) {
  local_position = parent_ ? glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(world, 1.0f)) : world;
  if (get<RigidBody>()) scene_.physics().moved(*this);
}

void GameObject::set_rotation(const glm::quat& world) {
  local_rotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
  if (get<RigidBody>()) scene_.physics().moved(*this);
}

GameObject& GameObject::child(std::size_t k) const {
  if (k >= children_.size())
    missing("object \"" + path() + "\"",
            "has no child " + std::to_string(k) + " (" + std::to_string(children_.size()) + " children)");
  return *children_[k];
}

void GameObject::set_parent(GameObject* parent) {
  auto& from = parent_ ? parent_->children_ : scene_.roots_;
  std::erase(from, this);
  parent_ = parent;
  (parent ? parent->children_ : scene_.roots_).push_back(this);
}

GameObject* GameObject::find_child(const std::string& name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Component& GameObject::add_component(std::unique_ptr<Component> component) {
  component->object_ = this;
  components_.push_back(std::move(component));
  return *components_.back();
}

}  // namespace engine
