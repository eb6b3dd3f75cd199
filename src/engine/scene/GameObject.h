// Scene objects: name, tag, on/off state, transform with ordered children, and components.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Refs.h"

namespace engine {

class Scene;
class Component;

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

  std::string tag;
  // Name of the template this object was spawned from ("" for scene objects and children).
  std::string template_name;

  // On/off. An object is live only when it and all its parents are on.
  bool active_self() const { return active_; }
  bool is_live() const;
  void set_active(bool on);
  // The on/off state from scene data, before anything has heard of the object.
  void init_active(bool on) { active_ = on; }
  bool destroyed() const { return destroyed_; }

  // Transform: local values relative to the parent; world values derived.
  glm::vec3 local_position{0.0f};
  glm::quat local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale{1.0f};
  glm::mat4 world_matrix() const;
  glm::vec3 position() const;
  glm::quat rotation() const;
  void set_position(const glm::vec3& world);
  void set_rotation(const glm::quat& world);

  GameObject* parent() const { return parent_; }
  std::size_t child_count() const { return children_.size(); }
  // Child k, counted from 0; a missing child is a missing reference.
  GameObject& child(std::size_t k) const;
  const std::vector<GameObject*>& children() const { return children_; }
  void set_parent(GameObject* parent);  // appended as the last child
  GameObject* find_child(const std::string& name) const;

  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Component& add_component(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  void propagate_live(bool was_live);

  Scene& scene_;
  ObjectId id_;
  std::string name_;
  bool active_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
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
