// Scene objects: name, tag, on/off state, transform with ordered children, and components.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Refs.h"

namespace engine {

class Scene;
class Component;
class RigidBody;
class PhysicsWorld;

class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  ObjectId id() const { return id_; }
  const std::string& name() const { return name_; }
  std::string path() const;  // "Canvas/Panels/failp", for messages
  Scene& scene() const { return scene_; }

  // On/off. An object is live only when it and all its parents are on; that is kept as a flag,
  // brought up to date wherever a switch, a destroy or a new parent can change it.
  bool active_self() const { return active_; }
  bool is_live() const { return live_; }
  void set_active(bool on);
  // The on/off state from scene data, before anything has heard of the object.
  void init_active(bool on);
  bool destroyed() const { return destroyed_; }

  // Transform: local values relative to the parent; world values derived and cached until this
  // object or a parent changes.
  const glm::vec3& local_position() const { return local_position_; }
  const glm::quat& local_rotation() const { return local_rotation_; }
  const glm::vec3& local_scale() const { return local_scale_; }
  void set_local_position(const glm::vec3& p);
  void set_local_rotation(const glm::quat& q);
  void set_local_scale(const glm::vec3& s);
  const glm::mat4& world_matrix() const {
    if (dirty_) refresh_world();
    return world_;
  }
  // The world rotation and the per-axis scale, the product of the parents' along the chain.
  const glm::quat& rotation() const {
    if (dirty_) refresh_world();
    return world_rot_;
  }
  const glm::vec3& world_scale() const {
    if (dirty_) refresh_world();
    return world_scale_;
  }
  // Moves on each time the cached world transform is worked out again.
  std::uint32_t world_version() const {
    if (dirty_) refresh_world();
    return world_version_;
  }
  // The transform clock's reading when this object's own local transform or parent was last set.
  // The clock only moves forward, over every object, so "set after reading t" is `stamp > t`; a
  // change in an object or in a parent below the one it shares with another is what can move the
  // two relative to each other.
  std::uint64_t local_stamp() const { return local_stamp_; }
  static std::uint64_t transform_clock() { return transform_clock_; }
  glm::vec3 position() const;
  void set_position(const glm::vec3& world);
  void set_rotation(const glm::quat& world);
  // Both at once: the parent's inverse is worked out once and the physics told once.
  void set_pose(const glm::vec3& world_position, const glm::quat& world_rotation);

  GameObject* parent() const { return parent_; }
  std::size_t child_count() const { return children_.size(); }
  // Child k, counted from 0; a missing child is a missing reference.
  GameObject& child(std::size_t k) const;
  const std::vector<GameObject*>& children() const { return children_; }
  void set_parent(GameObject* parent);  // appended as the last child
  GameObject* find_child(const std::string& name) const;

  // The first component of type T, or nullptr. The last few answers are kept until the list of
  // components changes, since per-frame code asks the same objects the same questions.
  template <class T>
  T* get() const {
    constexpr bool cached = std::is_base_of_v<Component, T>;
    if constexpr (cached) {
      for (const Found& f : found_)
        if (f.key == type_key<T>()) return static_cast<T*>(f.component);
    }
    T* t = nullptr;
    for (auto& c : components_)
      if ((t = dynamic_cast<T*>(c.get()))) break;
    if constexpr (cached) remember(type_key<T>(), t);
    return t;
  }
  Component& add_component(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class PhysicsWorld;
  void propagate_live(bool was_live);
  struct Found {
    const void* key = nullptr;
    Component* component = nullptr;
  };
  void remember(const void* key, Component* c) const {
    if (!lookups_kept_) return;
    found_[next_found_] = {key, c};
    next_found_ = static_cast<std::uint8_t>((next_found_ + 1) % found_.size());
  }
  // Before the list of components changes, and for good once they are being freed.
  void forget_found(bool for_good = false) const {
    found_ = {};
    if (for_good) lookups_kept_ = false;
  }
  // Recomputes the live flag here and below, silently; stops where a flag does not change.
  void refresh_live();
  void mark_dirty();
  void local_changed() {
    local_stamp_ = ++transform_clock_;
    mark_dirty();
  }
  void refresh_world() const;
  void moved();

  Scene& scene_;
  ObjectId id_;
  std::string name_;
  bool active_ = true;
  bool destroyed_ = false;
  bool live_ = true;
  // A dirty object's children are dirty too, so marking stops at the first dirty one.
  mutable bool dirty_ = true;
  // What a move reads and writes, kept together.
  std::uint64_t local_stamp_ = 0;
  // The physics world's records of this object's box colliders, told when the object moves.
  void* colliders_ = nullptr;
  GameObject* parent_ = nullptr;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat world_rot_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 world_scale_{1.0f};
  mutable std::uint32_t world_version_ = 0;
  static inline std::uint64_t transform_clock_ = 0;
  // The rigid body the physics world has a Bullet body for on this object.
  RigidBody* body_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::array<Found, 2> found_{};
  mutable std::uint8_t next_found_ = 0;
  mutable bool lookups_kept_ = true;

 public:
  // Declared last so the transform state above shares cache lines with the object's start.
  std::string tag;
  // Name of the template this object was spawned from ("" for scene objects and children).
  std::string template_name;
};

template <class T>
CompRef<T>& CompRef<T>::operator=(T& component) {
  object_ = &component.object();
  return *this;
}

template <class T>
T* CompRef<T>::get() const {
  GameObject* o = object_.get();
  return o ? o->template get<T>() : nullptr;
}

}  // namespace engine
