// Models as data: glTF 2.0 binaries (data/models/NAME.glb) read into meshes, materials, a node
// hierarchy, skins and animations. Images stay encoded: only the window front end decodes them,
// so the headless build never does.
#pragma once
#include <cstdint>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A model file that cannot be used: "data/models/Bus0.glb: not a glTF binary".
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ModelPrimitive {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::u16vec4> joints;  // empty unless skinned
  std::vector<glm::vec4> weights;
  std::vector<std::uint32_t> indices;
  int material = -1;
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelMaterial {
  std::string name;
  glm::vec4 color{1.0f};
  int image = -1;  // index into Model::images
  bool unlit = false;
  bool blend = false;
};

struct ModelImage {
  std::string name, mime_type;
  std::vector<unsigned char> encoded;  // PNG or JPEG bytes, as stored
};

struct ModelNode {
  std::string name;
  int parent = -1;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
  int mesh = -1, skin = -1;
};

struct ModelSkin {
  std::vector<int> joints;
  std::vector<glm::mat4> inverse_bind;
};

struct ModelAnimation {
  struct Channel {
    int node = 0;
    enum Path { translation, rotation, scale } path = translation;
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyz, or a quaternion as xyzw
  };
  std::string name;
  float duration = 0.0f;
  std::vector<Channel> channels;
};

class Model {
 public:
  // Reads a .glb; throws ModelError naming the file and what is wrong.
  static std::shared_ptr<const Model> load(const std::filesystem::path& path);

  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelNode> nodes;  // parents before children
  std::vector<ModelSkin> skins;
  std::vector<ModelAnimation> animations;
  glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};  // of the rest pose

  int animation(const std::string& name) const;
  // Every node's model-space matrix with animation `anim` (-1 for the rest pose) at `seconds`,
  // looped when `loop`, else held at the ends.
  void pose(int anim, float seconds, bool loop, std::vector<glm::mat4>& world) const;
  // The skinning matrix of each joint of `skin` for a pose from pose().
  void joint_matrices(int skin, const std::vector<glm::mat4>& world, std::vector<glm::mat4>& out) const;
};

// Models by name, read once from <data>/models/NAME.glb and shared by every renderer that names them.
class ModelLibrary {
 public:
  static ModelLibrary& instance();
  void set_root(const std::filesystem::path& data_dir);
  // The model, or throws ModelError (an unknown name, a damaged file).
  std::shared_ptr<const Model> get(const std::string& name);
  // Whether there is such a model to read (a plain name whose file is there).
  bool has(const std::string& name);

 private:
  std::mutex mutex_;
  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const Model>> models_;
};

// Is `name` a plain model name (letters, digits, '_' and '-'), so it can only name a file in models/?
bool valid_model_name(const std::string& name);

}  // namespace engine
