// The box the sun's shadow map covers: a few tens of metres of the view ahead of the camera, seen
// along the light, its size fixed and its position snapped to whole texels, so the shadows' edges
// hold still as the camera moves and turns.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace window {

struct ShadowBox {
  float reach = 40.0f;     // metres ahead of the eye that get shadows
  float casters = 90.0f;   // metres towards the light beyond the box that still cast into it
  int texels = 1024;       // across the map

  // The light's view and projection in one, from world space to the map's clip space. `forward`
  // is the way the camera looks; `light_dir` the way the light travels.
  glm::mat4 fit(glm::vec3 eye, glm::vec3 forward, glm::vec3 light_dir) const;
};

}  // namespace window
