// A loaded scene: object bookkeeping, spawning, the destroy queue and the per-frame calls.
#include "engine/scene/Scene.h"

#include <algorithm>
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
  updates_.clear();
  joins_.clear();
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
  if (destroy_queue_.empty()) return;
  drop_leavers();  // the destroyed left the list when they stopped being live; now they go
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
  object->forget_found(true);
  object->components_.clear();
  objects_.erase(object->id_);
}

void Scene::component_removed(Component& c) {
  scheduler_.forget(c);
  std::erase(pending_start_, &c);
  std::erase(joins_, &c);
  if (c.listed_) std::erase(updates_, &c);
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
    update_joined(*c);
  }
}

namespace {
// Joins are placed one by one up to this many; a larger batch (a scene waking, a big spawn) is
// cheaper to gather afresh in one walk.
constexpr std::size_t kPlacedJoins = 24;

std::size_t index_in(const std::vector<GameObject*>& list, const GameObject* o) {
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), o) - list.begin());
}
}  // namespace

// Whether a comes before b in the depth-first order of objects, components in their order.
bool Scene::tree_before(const Component* a, const Component* b) const {
  const GameObject* oa = a->object_;
  const GameObject* ob = b->object_;
  if (oa == ob) {
    for (const auto& c : oa->components_) {
      if (c.get() == a) return true;
      if (c.get() == b) return false;
    }
    return false;
  }
  thread_local std::vector<const GameObject*> ca, cb;
  ca.clear();
  cb.clear();
  for (const GameObject* o = oa; o; o = o->parent_) ca.push_back(o);
  for (const GameObject* o = ob; o; o = o->parent_) cb.push_back(o);
  // From the roots down to where the two ways part.
  auto ia = ca.rbegin(), ib = cb.rbegin();
  const GameObject* parent = nullptr;
  while (ia != ca.rend() && ib != cb.rend() && *ia == *ib) parent = *ia++, ++ib;
  if (ia == ca.rend()) return true;  // a's object is above b's
  if (ib == cb.rend()) return false;
  const auto& among = parent ? parent->children_ : roots_;
  return index_in(among, *ia) < index_in(among, *ib);
}

void Scene::drop_leavers() {
  if (!leaves_) return;
  leaves_ = false;
  std::erase_if(updates_, [](Component* c) {
    const bool stays = c->started_ && c->is_live() && !c->idle_update_;
    c->listed_ = stays;
    return !stays;
  });
}

const std::vector<Component*>& Scene::update_list() {
  if (regather_ || joins_.size() > kPlacedJoins) {
    regather_ = false;
    leaves_ = false;
    joins_.clear();
    for (Component* c : updates_) c->listed_ = false;
    updates_.clear();
    for (GameObject* r : roots_) collect_live(*r);
    return updates_;
  }
  drop_leavers();
  for (Component* c : joins_) {
    if (c->listed_ || !c->started_ || !c->is_live() || c->idle_update_) continue;
    auto at = std::upper_bound(updates_.begin(), updates_.end(), c,
                               [this](const Component* x, const Component* y) { return tree_before(x, y); });
    updates_.insert(at, c);
    c->listed_ = true;
  }
  joins_.clear();
  return updates_;
}

void Scene::update_components() {
  // A copy, so objects spawned or switched during the calls wait for the next frame.
  update_buffer_ = update_list();
  for (Component* c : update_buffer_) {
    if (!c->is_live()) continue;
    guarded(*c, [&] { c->update(); });
    if (c->idle_update_) leaves_ = true;  // it leaves the list before the next frame
  }
}

void Scene::collect_live(GameObject& o) {
  if (!o.active_self() || o.destroyed()) return;
  for (auto& c : o.components())
    if (c->enabled() && c->started_ && !c->idle_update_) {
      updates_.push_back(c.get());
      c->listed_ = true;
    }
  for (GameObject* child : o.children_) collect_live(*child);
}

}  // namespace engine
