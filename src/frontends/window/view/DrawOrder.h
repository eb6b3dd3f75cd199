// What the 3D view draws and in which order: the view volume that culls, and the sort that puts
// opaque things near to far (the depth test then rejects what they hide before it is shaded) and
// see-through things far to near (each blends over what is behind it).
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "frontends/window/gl/Gl.h"

namespace engine {
struct Material;
}

namespace window {

struct MeshData;

// A shape's vertex and index buffers on the GPU.
struct GpuMesh {
  GLuint vbo = 0, ibo = 0;
  GLsizei count = 0;
  std::shared_ptr<const MeshData> cpu;  // a copy kept where things of this shape are batched
};

struct DrawItem {
  glm::mat4 model;
  const GpuMesh* mesh;
  const engine::Material* material;
  glm::vec2 offset;  // of the texture
  float distance2;   // from the eye to the centre, squared (an opaque backdrop: its radius, squared)
  bool mirrored;     // a negative scale turns the faces inside out
  // Its bounds hold the eye (a ground, a floor): it hides little and is hidden by much, so it comes
  // after the other opaque things.
  bool backdrop;
  // A see-through patch laid on the ground (a vehicle's soft shadow): drawn before the other
  // see-through things, which all stand above the ground it lies on.
  bool ground_patch = false;
  glm::vec2 tiling{0.0f};  // the renderer's own repeats of the texture; 0: the material's
};

// The planes of the view volume, each (normal, distance) with the normal pointing inwards.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& view_proj);
  // Whether a sphere of that centre and radius is at least partly inside.
  bool sees(glm::vec3 centre, float radius) const;

 private:
  glm::vec4 planes_[6];
};

// Opaque items near to far, backdrops after the rest; see-through ones far to near, the patches on
// the ground first. Equal distances keep the scene's order.
void order_for_drawing(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent);

}  // namespace window
