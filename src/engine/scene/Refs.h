// Fields that point at scene objects, components, templates and materials: kept as ids or names
// and looked up at each use, so a destroyed or missing target is caught instead of dangling.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

class GameObject;
class Component;
struct TemplateDef;

using ObjectId = std::uint64_t;

GameObject* find_object(ObjectId id);  // in the running scene; nullptr when gone

// Moves on whenever an object is freed or the running scene changes: a reference's remembered
// target is good only while this stays where it was.
inline std::uint64_t g_lookup_epoch = 1;

// A reference to a scene object. `label` ("Gameplay1.black_panel") names it in warnings.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(GameObject* object);  // NOLINT: assigning an object is the natural spelling
  ObjRef& operator=(GameObject* object);
  ObjRef& operator=(GameObject& object) { return *this = &object; }

  GameObject* get() const;
  GameObject& operator*() const { return deref(); }
  GameObject* operator->() const { return &deref(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }

  std::string label = "reference";

 private:
  GameObject& deref() const;
  ObjectId id_ = 0;
  mutable GameObject* cached_ = nullptr;
  mutable std::uint64_t cached_epoch_ = 0;
};

template <class T>
const void* type_key() {
  static const char key = 0;
  return &key;
}

// A reference to the component of type T on an object (an audio source, a camera, a controller).
template <class T>
class CompRef {
 public:
  CompRef() = default;
  CompRef& operator=(T& component);
  CompRef& operator=(GameObject* object) {
    object_ = object;
    return *this;
  }

  T* get() const;
  T& operator*() const { return deref(); }
  T* operator->() const { return &deref(); }
  explicit operator bool() const { return get() != nullptr; }
  const ObjRef& object() const { return object_; }
  ObjRef& object() { return object_; }

  std::string& label() { return object_.label; }

 private:
  T& deref() const {
    T* c = get();
    if (!c) missing(object_.label, object_.get() ? "the object has no such component" : "missing reference");
    return *c;
  }
  ObjRef object_;
};

// An array field whose indexing past the end is a missing reference, not undefined behaviour.
template <class T>
class Array {
 public:
  T& operator[](std::size_t i) {
    check(i);
    return items_[i];
  }
  const T& operator[](std::size_t i) const {
    check(i);
    return items_[i];
  }
  std::size_t size() const { return items_.size(); }
  int length() const { return static_cast<int>(items_.size()); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::vector<T>& items() { return items_; }

  std::string label = "array";

 private:
  void check(std::size_t i) const {
    if (i >= items_.size())
      missing(label + "[" + std::to_string(i) + "]",
              "index past the end (" + std::to_string(items_.size()) + " entries)");
  }
  std::vector<T> items_;
};

// A stored object from which copies are spawned.
struct TemplateRef {
  std::string name;
  const TemplateDef* def = nullptr;
  std::string label = "template";
};

// A shared material by name; renderers take their own instance of it.
struct MaterialRef {
  std::string name;
  std::string label = "material";
};

}  // namespace engine
