// A loaded scene: object bookkeeping, spawning, the destroy queue and the per-frame calls.
#include "engine/scene/Scene.h"

#include <charconv>

#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace engine {

Scene::Scene(std::string name, int build_index)
    : name_(std::move(name)), build_index_(build_index), physics_(std::make_unique<PhysicsWorld>(*this)) {}

Scene::~Scene() {
  // Unloading ends every sequence and delayed call first, then the objects go, then the world.
  scheduler_.clear();
  pending_start_.clear();
  // Unlinking each object from its list would cost time quadratic in the list's length.
  tearing_down_ = true;
  for (GameObject* r : std::vector<GameObject*>(roots_)) erase(r);
  roots_.clear();
  objects_.clear();
  physics_.reset();
}

namespace {
// Ids are never reused, not even across scenes, so a stale reference can never find a newcomer.
ObjectId g_next_id = 1;
}  // namespace

GameObject& Scene::create_object(std::string name, GameObject* parent) {
  ObjectId id = g_next_id++;
  auto obj = std::make_unique<GameObject>(*this, id, std::move(name));
  GameObject& ref = *obj;
  objects_.emplace(id, std::move(obj));
  ref.parent_ = parent;
  ref.live_ = !parent || parent->live_;
  (parent ? parent->children_ : roots_).push_back(&ref);
  return ref;
}

GameObject* Scene::find(ObjectId id) const {
  auto it = objects_.find(id);
  return it == objects_.end() || it->second->destroyed_ ? nullptr : it->second.get();
}

GameObject* Scene::find_path(const std::string& path, GameObject* root) const {
  std::size_t pos = 0;
  GameObject* at = root;
  if (path == ".") return root;
  if (!path.empty() && path[0] == '/') at = nullptr;  // from the scene root, even inside a template
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
    if (part.empty() || part == ".") continue;
    const std::vector<GameObject*>& among = at ? at->children_ : roots_;
    GameObject* next = nullptr;
    if (part[0] == '#') {
      std::size_t k = 0;
      const auto [end, err] = std::from_chars(part.data() + 1, part.data() + part.size(), k);
      if (err == std::errc() && end == part.data() + part.size() && k < among.size()) next = among[k];
    } else {
      for (GameObject* c : among)
        if (c->name_ == part && !c->destroyed_) {
          next = c;
          break;
        }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

GameObject& Scene::spawn(const TemplateRef& tmpl) {
  const TemplateDef* def = tmpl.def;
  if (!def) {
    auto it = templates.find(tmpl.name);
    if (it == templates.end()) missing(tmpl.label, "missing template \"" + tmpl.name + "\"");
    def = &it->second;
  }
  return SceneLoader::instantiate(*this, *def, nullptr);
}

void Scene::destroy(GameObject& object) {
  if (object.destroyed_) return;
  const bool was_live = object.is_live();
  if (was_live) object.propagate_live(true);
  object.destroyed_ = true;
  object.refresh_live();
  destroy_queue_.push_back(&object);
}

void Scene::flush_destroyed() {
  auto queue = std::move(destroy_queue_);
  destroy_queue_.clear();
  for (GameObject* o : queue) erase(o);
}

// Removes an object and its children for good.
void Scene::erase(GameObject* object) {
  ++g_lookup_epoch;
  for (GameObject* c : std::vector<GameObject*>(object->children_)) erase(c);
  for (auto& c : object->components_) component_removed(*c);
  if (tearing_down_) {
    object->children_.clear();  // each one already gone
  } else {
    auto& from = object->parent_ ? object->parent_->children_ : roots_;
    std::erase(from, object);
  }
  object->components_.clear();
  objects_.erase(object->id_);
}

void Scene::component_removed(Component& c) {
  scheduler_.forget(c);
  std::erase(pending_start_, &c);
}

int Scene::copies(const std::string& template_name) const {
  int n = 0;
  for (GameObject* r : roots_)
    if (r->template_name == template_name && r->is_live()) ++n;
  return n;
}

void Scene::run_pending_starts() {
  auto pending = std::move(pending_start_);
  pending_start_.clear();
  for (Component* c : pending) {
    if (c->started_ || !c->is_live()) continue;
    c->started_ = true;
    guarded(*c, [&] { c->start(); });
  }
}

void Scene::update_components() {
  // Gathered first, so objects spawned or switched during the calls wait for the next frame; the
  // buffer is kept so a frame allocates nothing.
  update_buffer_.clear();
  for (GameObject* r : roots_) collect_live(*r);
  for (Component* c : update_buffer_)
    if (c->is_live()) guarded(*c, [&] { c->update(); });
}

void Scene::collect_live(GameObject& o) {
  if (!o.active_self() || o.destroyed()) return;
  for (auto& c : o.components())
    if (c->enabled() && c->started_) update_buffer_.push_back(c.get());
  for (GameObject* child : o.children_) collect_live(*child);
}

}  // namespace engine
