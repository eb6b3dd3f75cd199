// A glTF 2.0 binary (.glb) writer for the generated models: nodes, meshes, materials with
// base-colour textures, skins and animations. Output is byte-for-byte the same for the same input.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "MeshBuilder.h"

namespace models {

struct MaterialDef {
  std::string name;
  glm::vec4 color{1.0f};
  int texture = -1;  // index into Document::textures
  bool unlit = false;
  float roughness = 0.8f;
};

struct TextureDef {
  std::string name;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4
};

struct NodeDef {
  std::string name;
  int parent = -1;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
  int mesh = -1;
  int skin = -1;
};

struct MeshDef {
  std::string name;
  MeshBuilder builder;
  bool skinned = false;
};

struct SkinDef {
  std::vector<int> joints;  // node indices; a vertex's joint is an index into this list
};

struct AnimationDef {
  struct Channel {
    int node = 0;
    std::string path;  // "rotation" or "translation"
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyzw quaternions, or xyz translations
  };
  std::string name;
  std::vector<Channel> channels;
};

struct Document {
  std::vector<MaterialDef> materials;
  std::vector<TextureDef> textures;
  std::vector<NodeDef> nodes;
  std::vector<MeshDef> meshes;
  std::vector<SkinDef> skins;
  std::vector<AnimationDef> animations;

  int material(MaterialDef m) {
    materials.push_back(std::move(m));
    return static_cast<int>(materials.size() - 1);
  }
  int node(NodeDef n) {
    nodes.push_back(std::move(n));
    return static_cast<int>(nodes.size() - 1);
  }
  int mesh(std::string name, bool skinned = false) {
    meshes.push_back({std::move(name), {}, skinned});
    return static_cast<int>(meshes.size() - 1);
  }
};

std::vector<unsigned char> encode_glb(const Document& doc);
void write_glb(const Document& doc, const std::filesystem::path& path);

}  // namespace models
