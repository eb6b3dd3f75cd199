// The engine: the clock, the running scene and the build's scene list, the saved store and the
// services. One engine runs at a time; game code reaches it through the free functions below.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/services/Services.h"
#include "engine/store/StoreOptions.h"

namespace engine {

class SavedStore;
class AudioBackend;

struct Clock {
  double scaled = 0.0;    // game time: what every wait counts
  double unscaled = 0.0;  // real time of the run
  double delta = 0.0;     // this frame's scaled step
  double unscaled_delta = 0.0;
  float time_scale = 1.0f;
  long frame = 0;
};

struct EngineConfig {
  std::filesystem::path data_dir;
  std::filesystem::path store_path;
  StoreOptions store_options;  // the web build picks its journal and syncs after each commit
  std::filesystem::path outbox_path;
};

// The scenes of the build, in order, and the names that reach them.
struct BuildList {
  std::vector<std::string> scenes;
  std::map<std::string, std::string> aliases;  // "mainmenu" -> "Mainmenu"
  // Names whose target depends on the scene that asks: name -> (from scene -> target).
  std::map<std::string, std::map<std::string, std::string>> by_origin;
  static BuildList load(const std::filesystem::path& data_dir);
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  static Engine& current();
  static bool running();

  Clock clock;
  Listener listener;
  Input input;
  std::mt19937 rng{12345};

  Adverts& adverts() { return *adverts_; }
  Analytics& analytics() { return *analytics_; }
  Platform& platform() { return *platform_; }
  AudioBackend& audio();
  SavedStore& store() { return *store_; }
  void set_adverts(std::unique_ptr<Adverts> a) { adverts_ = std::move(a); }
  void set_platform(std::unique_ptr<Platform> p) { platform_ = std::move(p); }
  void set_audio(std::unique_ptr<AudioBackend> a);

  const BuildList& build() const { return build_; }
  const std::filesystem::path& data_dir() const { return config_.data_dir; }

  Scene* scene() { return scene_.get(); }
  // Takes effect at the end of the frame (or at once when no frame has run yet).
  void request_load(const std::string& name);
  void request_load(int build_index);
  // Loads now; throws LoadError for a bad scene file.
  void load_now(const std::string& name);
  std::string resolve_name(const std::string& name) const;

  // Runs a scene made in code (unit tests); it wakes at the next frame like a loaded one.
  Scene& adopt_scene(std::unique_ptr<Scene> scene);

  // One frame of `dt` seconds of real time.
  void step(double dt);

 private:
  void apply_pending_load();
  static std::filesystem::path scratch_store_path();

  EngineConfig config_;
  BuildList build_;
  std::unique_ptr<Adverts> adverts_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<AudioBackend> audio_;
  std::unique_ptr<SavedStore> store_;
  std::unique_ptr<Scene> scene_;
  std::optional<std::string> pending_;
  std::filesystem::path scratch_store_;  // made for this run when no store was named
};

// Short ways in for game code.
inline Engine& eng() { return Engine::current(); }
float time_scale();
void set_time_scale(float s);
double delta_time();
int random_range(int min_inclusive, int max_exclusive);
void load_scene(const std::string& name);
void load_scene(int build_index);
int scene_build_index();
Scene& current_scene();
GameObject& spawn(const TemplateRef& tmpl);
void destroy(GameObject& object);

}  // namespace engine
