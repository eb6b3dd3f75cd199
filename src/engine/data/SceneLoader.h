// Scene files: one JSON file per scene under data/scenes, read into objects, components and fields.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/LoadContext.h"
#include "engine/scene/Scene.h"

namespace engine {

class SceneLoader {
 public:
  // Reads data_dir/scenes/<name>.json and its includes. Throws LoadError naming file, line and problem.
  static std::unique_ptr<Scene> load(const std::filesystem::path& data_dir, const std::string& name, int build_index);
  // Tells a freshly loaded scene's live components that they are on; their start comes at the next frame.
  static void wake(Scene& scene);
  // Builds a copy of a template as a child of `parent` (a root when null) and wakes it.
  static GameObject& instantiate(Scene& scene, const TemplateDef& def, GameObject* parent);

  // A builder turns a compact description ({"build": "name", ...}) into an ordinary object
  // description, deterministically. Registered by the game for its levels.
  using Builder = std::function<nlohmann::json(const nlohmann::json& description, LoadContext& ctx)>;
  static bool add_builder(const std::string& name, Builder builder);
};

// Reads a JSON file, turning a syntax error into "file:line: problem".
nlohmann::json read_json_file(const std::filesystem::path& path);
// "file:line: problem" for the value at `place` in `file` (the line is left out when unknown).
std::string located(const std::string& file, const std::vector<std::string>& place, const std::string& problem);

}  // namespace engine
