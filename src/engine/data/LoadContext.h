// What a field needs while scene data is read: deferred object lookups, templates, materials,
// and errors that name the file, the line and the problem.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Scene;
struct TemplateDef;

// A scene file that cannot be loaded: "data/scenes/Gameplay.json:120: unknown field "strtpo" of Gameplay1".
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadContext {
 public:
  LoadContext(Scene& scene, std::string file, GameObject* root);

  // Keeps the place in the file (object keys and array indices) while a value is read.
  class Place {
   public:
    Place(LoadContext& ctx, std::string token) : ctx_(ctx) { ctx_.place_.push_back(std::move(token)); }
    ~Place() { ctx_.place_.pop_back(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    LoadContext& ctx_;
  };
  Place enter(const std::string& key) { return Place(*this, key); }
  Place enter(std::size_t index) { return Place(*this, std::to_string(index)); }

  // An object reference by path ("Canvas/failp", "#3" for child 3, "." for the root), relative to
  // the root being built; resolved when the whole tree exists. null leaves the reference empty.
  void object(const nlohmann::json& path, std::function<void(GameObject*)> assign);
  const TemplateDef* find_template(const std::string& name);
  void check_material(const std::string& name);

  [[noreturn]] void fail(const std::string& problem) const;

  // Resolves the deferred references; errors name the place each one was written. References
  // from the scene root ("/...") wait for the outer context, so they may name objects listed later.
  void finish(GameObject* root);
  void set_outer(LoadContext* outer) { outer_ = outer; }

  Scene& scene() { return scene_; }
  const std::string& file() const { return file_; }
  const std::vector<std::string>& place() const { return place_; }
  void set_file(std::string file) { file_ = std::move(file); }
  void set_place(std::vector<std::string> place) { place_ = std::move(place); }

 private:
  struct Deferred {
    std::string path;
    std::string file;
    std::vector<std::string> place;
    std::function<void(GameObject*)> assign;
  };
  Scene& scene_;
  std::string file_;
  std::vector<std::string> place_;
  std::vector<Deferred> deferred_;
  LoadContext* outer_ = nullptr;
};

// The line (1-based) of the value at `place` in a JSON text; 0 when it cannot be found.
int line_of(const std::string& text, const std::vector<std::string>& place);

}  // namespace engine
