// Soft dark patches on the ground under the vehicles: the shadow of the tiers that draw no shadow
// map, and the grounding of a vehicle at night or under cloud, where no sun casts one.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "frontends/window/DrawOrder.h"
#include "frontends/window/Gl.h"

namespace engine {
class GameObject;
}

namespace window {

class BlobShadows {
 public:
  BlobShadows() = default;
  ~BlobShadows();
  BlobShadows(const BlobShadows&) = delete;
  BlobShadows& operator=(const BlobShadows&) = delete;

  // Where the patch under a vehicle lies, in the vehicle's space: flat at its wheels' contact
  // (the origin's height), over its solid box collider's footprint and a little beyond it. False
  // when the vehicle has no solid box collider.
  static bool footprint(const engine::GameObject& vehicle, glm::mat4& out);

  // Queues the patch under `vehicle`, posed at `world`, faded with the fog as seen from `eye`.
  void add(const engine::GameObject& vehicle, const glm::mat4& world, glm::vec3 eye, glm::vec2 fog, const Frustum& frustum);
  // Draws the queued patches over what is drawn (the depth test on, no depth written) and forgets them.
  void draw(const glm::mat4& view_proj, float darkness);

 private:
  struct Blob {
    glm::mat4 model;
    float alpha;
  };
  std::vector<Blob> blobs_;
  GLuint program_ = 0, corners_ = 0;
  GLint mvp_ = -1, alpha_ = -1;
};

}  // namespace window
