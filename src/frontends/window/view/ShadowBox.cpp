// Fitting the sun's shadow map box to the view.
#include "frontends/window/view/ShadowBox.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace window {

glm::mat4 ShadowBox::fit(glm::vec3 eye, glm::vec3 forward, glm::vec3 light_dir) const {
  light_dir = glm::normalize(light_dir);
  // A ball along the view, so it holds the street in front of a chase camera as well as the ground
  // under one that looks straight down: its radius covers the view's width at its middle and the
  // bus in front of the camera.
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, 1.0f);
  const float radius = reach * 0.6f;
  const glm::vec3 centre = eye + forward * (reach * 0.45f);

  // Snap the centre to the map's texels in the light's own frame.
  const glm::vec3 up = std::fabs(light_dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::mat4 turn = glm::lookAt(glm::vec3(0.0f), light_dir, up);
  const float texel = 2.0f * radius / static_cast<float>(texels);
  glm::vec3 c = glm::vec3(turn * glm::vec4(centre, 1.0f));
  c.x = std::round(c.x / texel) * texel;
  c.y = std::round(c.y / texel) * texel;
  const glm::vec3 snapped = glm::vec3(glm::inverse(turn) * glm::vec4(c, 1.0f));

  const float back = radius + casters;
  const glm::mat4 view = glm::lookAt(snapped - light_dir * back, snapped, up);
  return glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius) * view;
}

}  // namespace window
