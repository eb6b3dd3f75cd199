// The engine: clock, frame loop, scene changes and the services.
#include "engine/Engine.h"

#include <unistd.h>

#include "engine/audio/AudioSource.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/SavedStore.h"

namespace engine {

namespace {
// Runs the game frame by frame around one current engine, which the constructor registers here and
// the free functions below reach. A scene comes in through load_now or adopt_scene, and step then
// drives it with the clock. A scene asked for during a frame is only noted as pending and replaces
// the running one at the end of step. Object references cache raw pointers, so replacing the scene
// or the engine raises g_lookup_epoch, which makes every cached pointer be looked up again.
Engine* g_current = nullptr;
}

// The order of the scenes array matters: a scene's position in it is its build index.
BuildList BuildList::load(const std::filesystem::path& data_dir) {
  BuildList b;
  if (data_dir.empty()) return b;  // a scene made in code, as unit tests do
  const auto path = data_dir / "build.json";
  nlohmann::json j = read_json_file(path);
  auto fail = [&](const std::vector<std::string>& place, const std::string& what) {
    throw LoadError(located(path.string(), place, what));
  };
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) fail({}, "expected {\"scenes\": [...]}");
  for (auto& s : j["scenes"]) {
    if (!s.is_string()) fail({"scenes"}, "scene names are texts");
    b.scenes.push_back(s.get<std::string>());
  }
  if (j.contains("aliases")) {
    for (auto it = j["aliases"].begin(); it != j["aliases"].end(); ++it) {
      if (it->is_string())
        b.aliases[it.key()] = it->get<std::string>();
      else if (it->is_object())
        for (auto o = it->begin(); o != it->end(); ++o) b.by_origin[it.key()][o.key()] = o->get<std::string>();
      else
        fail({"aliases", it.key()}, "an alias is a scene name or a map from the asking scene to one");
    }
  }
  return b;
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      build_(BuildList::load(config_.data_dir)),
      adverts_(std::make_unique<Adverts>()),
      analytics_(std::make_unique<Analytics>(config_.outbox_path)),
      platform_(std::make_unique<Platform>()),
      audio_(std::make_unique<AudioBackend>()),
      store_(std::make_unique<SavedStore>(config_.store_path.empty() ? scratch_store_path() : config_.store_path,
                                          config_.store_options)) {
  if (config_.store_path.empty()) scratch_store_ = store_->path();
  g_current = this;
  ++g_lookup_epoch;
}

Engine::~Engine() {
  // The scene goes first, while g_current and the audio back end still stand: the destructor of
  // each AudioSource calls forget on that back end.
  scene_.reset();
  audio_.reset();
  store_.reset();
  if (!scratch_store_.empty()) {
    std::error_code ec;
    // The store is closed by now, so its files can go. Passing the error code keeps a missing side
    // file from throwing inside a destructor.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(scratch_store_.string() + suffix, ec);
  }
  if (g_current == this) g_current = nullptr;
  ++g_lookup_epoch;
}

std::filesystem::path Engine::scratch_store_path() {
  static int counter = 0;
  // No temp folder one can write in (TMPDIR naming a file, a read-only one): the store is kept in memory.
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec || ::access(tmp.c_str(), W_OK | X_OK) != 0) return {};
  // The process id keeps parallel runs apart, and the counter separates several engines within one
  // process.
  return tmp / ("busline-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".db");
}

Engine& Engine::current() { return *g_current; }
bool Engine::running() { return g_current != nullptr; }

AudioBackend& Engine::audio() { return *audio_; }
void Engine::set_audio(std::unique_ptr<AudioBackend> a) { audio_ = std::move(a); }

// A plain alias wins over a map by origin, and a name found in neither comes back unchanged. One
// call follows one step only, so an alias of an alias is not chased here.
std::string Engine::resolve_name(const std::string& name) const {
  if (auto it = build_.aliases.find(name); it != build_.aliases.end()) return it->second;
  if (auto it = build_.by_origin.find(name); it != build_.by_origin.end()) {
    const std::string from = scene_ ? scene_->name() : "";
    if (auto t = it->second.find(from); t != it->second.end()) return t->second;
    if (auto t = it->second.find(""); t != it->second.end()) return t->second;
  }
  return name;
}

// The name is resolved now, against the scene that is asking. There is one pending slot, so a
// later request in the same frame replaces an earlier one.
void Engine::request_load(const std::string& name) { pending_ = resolve_name(name); }

void Engine::request_load(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(build_.scenes.size())) {
    warn("no scene at build index " + std::to_string(build_index));
    return;
  }
  pending_ = build_.scenes[static_cast<std::size_t>(build_index)];
}

void Engine::load_now(const std::string& requested) {
  const std::string name = resolve_name(requested);
  int index = -1;
  // The search runs to the end, so a name listed twice gets its last position: with A, B, A the
  // index of A is 2.
  for (std::size_t i = 0; i < build_.scenes.size(); ++i)
    if (build_.scenes[i] == name) index = static_cast<int>(i);
  if (index < 0) throw LoadError("no scene \"" + name + "\" in the build (" + (config_.data_dir / "build.json").string() + ")");
  // A scene file that does not load leaves the running scene as it was.
  std::unique_ptr<Scene> next = SceneLoader::load(config_.data_dir, name, index);
  // The old scene goes before the new one wakes: its sequences end and its objects are gone.
  scene_.reset();
  scene_ = std::move(next);
  // Raised before waking, because handlers that run then may follow references that still cache
  // objects of the old scene.
  ++g_lookup_epoch;
  SceneLoader::wake(*scene_);
}

Scene& Engine::adopt_scene(std::unique_ptr<Scene> scene) {
  scene_ = std::move(scene);
  ++g_lookup_epoch;
  return *scene_;
}

void Engine::apply_pending_load() {
  if (!pending_) return;
  // Copied and cleared before loading, so a request made while the new scene wakes survives to the
  // next frame, and a failed load is not tried again each frame.
  std::string name = *pending_;
  pending_.reset();
  try {
    load_now(name);
  } catch (const LoadError& e) {
    warn(std::string("scene load failed: ") + e.what());
  }
}

// Does nothing until there is a scene. Starts run before the clock moves and so still see the last
// frame's times. With dt 0.02 and a time scale of 0.5, unscaled time gains 0.02 and scaled time
// 0.01.
void Engine::step(double dt) {
  if (!scene_) return;
  ++clock.frame;
  scene_->run_pending_starts();
  clock.unscaled_delta = dt;
  clock.unscaled += dt;
  clock.delta = dt * static_cast<double>(clock.time_scale);
  clock.scaled += clock.delta;
  // At time scale 0 physics is skipped, while components, audio and the store still get their
  // turn.
  if (clock.delta > 0.0) scene_->physics().step(clock.delta);
  scene_->update_components();
  scene_->scheduler().run_due(clock.scaled);
  audio_->update();
  store_->poll(clock.unscaled);  // saves what could not be saved yet, once it can
  scene_->flush_destroyed();
  // Last, because it may free the scene that all the steps above use.
  apply_pending_load();
}

float time_scale() { return eng().clock.time_scale; }
void set_time_scale(float s) { eng().clock.time_scale = s < 0.0f ? 0.0f : s; }
double delta_time() { return eng().clock.delta; }
int random_range(int min_inclusive, int max_exclusive) {
  // An empty range gives its lower bound without drawing from the generator. Otherwise the upper
  // bound is left out: 0 and 3 give 0, 1 or 2.
  if (max_exclusive <= min_inclusive) return min_inclusive;
  std::uniform_int_distribution<int> d(min_inclusive, max_exclusive - 1);
  return d(eng().rng);
}
void load_scene(const std::string& name) { eng().request_load(name); }
void load_scene(int build_index) { eng().request_load(build_index); }
int scene_build_index() { return eng().scene() ? eng().scene()->build_index() : -1; }
// Needs a running engine with a scene; scene_build_index and find_object are the ones that cope
// without a scene.
Scene& current_scene() { return *eng().scene(); }
GameObject& spawn(const TemplateRef& tmpl) { return current_scene().spawn(tmpl); }
void destroy(GameObject& object) { object.scene().destroy(object); }

GameObject* find_object(ObjectId id) { return Engine::running() && eng().scene() ? eng().scene()->find(id) : nullptr; }

GameObject& ObjRef::deref() const {
  GameObject* o = get();
  if (!o) missing(label, "missing reference");
  return *o;
}

GameObject* ObjRef::get() const {
  if (!id_) return nullptr;
  // The epoch is compared before the pointer is followed, since a pointer from an older epoch may
  // belong to a freed scene. A failed lookup leaves null in the cache, so the next call searches
  // again.
  if (cached_ && cached_epoch_ == g_lookup_epoch && !cached_->destroyed()) return cached_;
  cached_ = find_object(id_);
  cached_epoch_ = g_lookup_epoch;
  return cached_;
}

ObjRef::ObjRef(GameObject* object) : id_(object ? object->id() : 0) {}
ObjRef& ObjRef::operator=(GameObject* object) {
  id_ = object ? object->id() : 0;
  // The epoch does not change when a reference is pointed elsewhere, so without this get would go
  // on returning the former object.
  cached_ = nullptr;
  return *this;
}

}  // namespace engine
