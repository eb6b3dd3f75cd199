// Soft dark patches on the ground under the vehicles: the shadow of the tiers that draw no shadow
// map, and the grounding of a vehicle at night or under cloud, where no sun casts one. They are
// see-through items of the world's own program (a generated soft texture on the plane mesh), so
// they cost no shader of their own.
#pragma once
#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Scene.h"
#include "frontends/window/DrawOrder.h"
#include "frontends/window/TextureCache.h"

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

  // Forgets the last frame's patches.
  void begin_frame();
  // Adds the patch under `vehicle`, posed at `world`, to `out` as a see-through item of `plane`,
  // `darkness` in full and faded with the fog as seen from `eye`.
  void add(const engine::GameObject& vehicle, const glm::mat4& world, float darkness, glm::vec3 eye, glm::vec2 fog,
           const Frustum& frustum, const GpuMesh* plane, std::vector<DrawItem>& out);

 private:
  TextureCache& textures_;
  bool made_ = false;
  std::deque<engine::Material> materials_;  // one a patch this frame; a deque keeps them in place
  std::size_t used_ = 0;
};

}  // namespace window
