// Soft dark patches on the ground under the vehicles: the shadow of the tiers that draw no shadow
// map, and the grounding of a vehicle at night or under cloud, where no sun casts one. They are
// see-through items of the world's own program (a generated soft texture on the plane mesh), so
// they cost no shader of their own.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Scene.h"
#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/gl/TextureCache.h"

namespace engine {
class GameObject;
}

namespace window {

class BlobShadows {
 public:
  explicit BlobShadows(TextureCache& textures) : textures_(textures) {}

  // Where the patch under a vehicle lies, in the vehicle's space, as a scale and place of the unit
  // plane: flat at its wheels' contact (the origin's height), over its solid box collider's
  // footprint and a little beyond it. False when the vehicle has no solid box collider.
  static bool footprint(const engine::GameObject& vehicle, glm::mat4& out);

  // Adds the patch under `vehicle`, posed at `world`, to `out` as a see-through item of `plane`,
  // `darkness` (the same for every patch of a frame), left out where the fog hides it from `eye`.
  void add(const engine::GameObject& vehicle, const glm::mat4& world, float darkness, glm::vec3 eye, glm::vec2 fog,
           const Frustum& frustum, const GpuMesh* plane, std::vector<DrawItem>& out);

 private:
  TextureCache& textures_;
  bool made_ = false;
  engine::Material material_;  // of every patch
};

}  // namespace window
