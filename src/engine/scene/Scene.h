// A loaded scene: its objects, templates, materials, sky and light, sequences and physics world.
#pragma once
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/sequence/Scheduler.h"

namespace engine {

class PhysicsWorld;

struct TemplateDef {
  std::string name;
  nlohmann::json body;  // the object description, expanded
  std::string file;
  std::vector<std::string> place;
};

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  std::string texture;  // a generated texture's name, "" for plain colour
  glm::vec2 tiling{1.0f};
  bool unlit = false;
  glm::vec4 horizon{0.0f};  // a sky's colour at the horizon; alpha 0: paled from its colour
};

class Scene {
 public:
  Scene(std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }

  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  GameObject* find(ObjectId id) const;
  GameObject* find_path(const std::string& path, GameObject* root = nullptr) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Spawns a copy of a template as a new root object and returns it.
  GameObject& spawn(const TemplateRef& tmpl);
  // Destroys at the end of the frame, as engines do; the object stops being live at once.
  void destroy(GameObject& object);
  void flush_destroyed();
  // Live copies spawned from the template of that name.
  int copies(const std::string& template_name) const;

  // Depth-first over every object, in child order.
  template <class F>
  void for_each_object(F&& f) const {
    for (GameObject* r : roots_) visit(r, f);
  }
  template <class T>
  T* first_live() const;

  std::map<std::string, TemplateDef> templates;
  std::map<std::string, Material> materials;
  std::string sky;  // the sky material's name
  glm::vec4 ambient{0.6f, 0.6f, 0.6f, 1.0f};
  glm::vec2 fog{0.0f};  // where fog starts and is thick, in metres; 0: set by the camera's far clip
  std::string backdrop;  // the far land drawn round the horizon (mountains, dunes...); "" for none

  Scheduler& scheduler() { return scheduler_; }
  PhysicsWorld& physics() { return *physics_; }

  // Components waiting for their start call (new, or not yet live when the scene began).
  void queue_start(Component& c) { pending_start_.push_back(&c); }
  void run_pending_starts();
  // Engine calls on every live component; guarded so a missing reference ends only that call.
  void update_components();
  void component_removed(Component& c);
  // The update list: started, enabled components of live objects whose class has a per-frame call
  // of its own, in tree order. It is kept as
  // things change: a component that may have joined, one or more that may have left, or a change
  // of order (a new parent) that the next frame sorts out by gathering the list afresh.
  void update_joined(Component& c) { joins_.push_back(&c); }
  void update_left() { leaves_ = true; }
  void update_reorder() { regather_ = true; }
  const std::vector<Component*>& update_list();

 private:
  friend class GameObject;
  template <class F>
  static void visit(GameObject* o, F& f) {
    f(*o);
    for (std::size_t i = 0; i < o->children().size(); ++i) visit(o->children()[i], f);
  }
  void erase(GameObject* object);
  void collect_live(GameObject& o);
  void drop_leavers();
  bool tree_before(const Component* a, const Component* b) const;

  std::string name_;
  int build_index_;
  std::unordered_map<ObjectId, std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> destroy_queue_;
  std::vector<Component*> pending_start_;
  std::vector<Component*> updates_;
  std::vector<Component*> update_buffer_;  // this frame's copy, so a frame allocates nothing
  std::vector<Component*> joins_;
  bool leaves_ = false;
  bool regather_ = true;
  Scheduler scheduler_;
  std::unique_ptr<PhysicsWorld> physics_;
  bool tearing_down_ = false;  // in the destructor: objects go without unlinking one by one
};

template <class T>
T* Scene::first_live() const {
  T* found = nullptr;
  for_each_object([&](GameObject& o) {
    if (found || !o.is_live()) return;
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled()) {
        found = t;
        return;
      }
  });
  return found;
}

// Runs an engine call on a component, turning a missing reference into one warning.
template <class F>
void guarded(const Component& c, F&& f) {
  try {
    f();
  } catch (const MissingReference& e) {
    c.report(e);
  }
}

}  // namespace engine
