// Models on the GPU: each model's primitives uploaded once, its textures decoded once, and skinned
// figures posed on the CPU into a buffer of their own each frame (a few hundred vertices each).
#pragma once
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/scene/Scene.h"
#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/gl/Gl.h"

namespace engine {
class Model;
class Renderer;
}  // namespace engine

namespace window {

class TextureCache;

class ModelMeshes {
 public:
  struct Part {
    const GpuMesh* mesh;
    const engine::Material* material;
    glm::mat4 model;  // in the renderer's space
  };

  explicit ModelMeshes(TextureCache& textures) : textures_(textures) {}
  ~ModelMeshes();
  ModelMeshes(const ModelMeshes&) = delete;
  ModelMeshes& operator=(const ModelMeshes&) = delete;

  // The parts to draw for this renderer now, posed by its clip player if it has one; empty if
  // the renderer names no model. `instead`: another model to draw in its place (its stand-in for
  // the distance). Valid until the next call.
  const std::vector<Part>& parts(const engine::Renderer& r, const std::shared_ptr<const engine::Model>* instead = nullptr);
  // Model-space bounds, for culling.
  static void bounds(const engine::Model& m, glm::vec3& centre, float& radius);
  // Frees the posed buffers of figures not drawn since the last call.
  void end_frame();

 private:
  struct Primitive {
    GpuMesh mesh;
    engine::Material material;
    int node = -1;
    std::size_t primitive = 0;  // within the node's mesh
    bool skinned = false;
    std::size_t first_vertex = 0, vertices = 0;  // into the model's rest-pose vertex copy
  };
  struct Uploaded {
    std::shared_ptr<const engine::Model> keep;  // so no other model can take this one's address
    std::vector<Primitive> primitives;
    std::vector<float> rest;  // x y z nx ny nz u v of every skinned primitive, for posing
  };
  struct Posed {
    std::vector<GpuMesh> meshes;  // one per skinned primitive, sharing the rest meshes' indices
    bool used = false;
  };

  const Uploaded& upload(const std::shared_ptr<const engine::Model>& model);

  TextureCache& textures_;
  std::unordered_map<const engine::Model*, Uploaded> uploaded_;
  std::unordered_map<engine::ObjectId, Posed> posed_;
  std::vector<Part> parts_;
  std::vector<glm::mat4> world_, joints_;
  std::vector<float> scratch_;
};

}  // namespace window
