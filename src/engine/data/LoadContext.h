// What a field needs while scene data is read: deferred object lookups, templates, materials,
// and errors that name the file, the line and the problem.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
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

// What scene data may ask of the loader. Each one turns a loop that hostile data could make
// unbounded (deep nesting, template cycles, billions of objects) into a load error.
struct LoadLimits {
  static constexpr int kJsonDepth = 256;            // arrays and objects inside each other in one file
  static constexpr int kObjectDepth = 128;          // objects inside objects, templates expanded
  static constexpr std::size_t kObjects = 200000;   // objects one load makes, every instance counted
  static constexpr std::size_t kBodies = 1000;      // rigid bodies one load makes, counted likewise
  static constexpr std::size_t kCopiedValues = 2000000;  // values that template copies bring into one load
  static constexpr std::size_t kTextChars = 4096;   // characters of one text field (a label, a panel's words)
  static constexpr std::uintmax_t kFileBytes = 64u << 20;  // one scene file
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

  // A JSON number as T, refused with a load error when it is not a number or T cannot hold it
  // (a float from 1e300, an int from 1e10 or 2.5e9): converting those would be undefined.
  template <class T>
  T number(const nlohmann::json& j) const {
    if (!j.is_number()) fail("expected a number");
    if constexpr (std::is_floating_point_v<T>) {
      const double d = j.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        fail("number out of range");
      return static_cast<T>(d);
    } else {
      if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) fail("number out of range");
        return static_cast<T>(u);
      }
      if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
          fail("number out of range");
        return static_cast<T>(i);
      }
      const double d = j.get<double>();
      // Bounds as doubles: the max of a 64-bit type rounds up, so the upper test is strict.
      if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::min()) ||
          d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
        fail("number out of range");
      return static_cast<T>(d);
    }
  }

  // Runs `read`, turning any other exception it throws (the JSON library's type and range
  // errors, a number conversion) into a load error at the current place.
  template <class F>
  decltype(auto) checked(F&& read) {
    try {
      return read();
    } catch (const LoadError&) {
      throw;
    } catch (const std::bad_alloc&) {
      fail("out of memory");
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }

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
