// Culling against the view volume and the drawing order of the 3D view.
#include "frontends/window/DrawOrder.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace window {

// A point is inside the view volume when -w <= x, y, z <= w in clip space. Row w of the matrix
// plus or minus row i turns each bound into a plane whose positive side faces inward, two planes
// an axis.
Frustum::Frustum(const glm::mat4& m) {
  for (int i = 0; i < 3; ++i) {
    const glm::vec4 row_i(m[0][i], m[1][i], m[2][i], m[3][i]);
    const glm::vec4 row_w(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes_[i * 2] = row_w + row_i;
    planes_[i * 2 + 1] = row_w - row_i;
  }
  // Unit normals make the plane equation a distance, which sees() compares with a radius.
  for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

bool Frustum::sees(glm::vec3 c, float r) const {
  for (const glm::vec4& p : planes_)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

float box_distance2(const glm::mat4& model, glm::vec3 eye) {
  // A model squashed flat has no inverse, so it counts as nearest.
  if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return 0.0f;
  const glm::vec3 local = glm::clamp(glm::vec3(glm::inverse(model) * glm::vec4(eye, 1.0f)), glm::vec3(-0.5f), glm::vec3(0.5f));
  const glm::vec3 to = glm::vec3(model * glm::vec4(local, 1.0f)) - eye;
  return glm::dot(to, to);
}

// Opaque items go nearest first with backdrops last, transparent ones farthest first; equal items
// keep their order.
void order_for_drawing(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.backdrop != b.backdrop ? b.backdrop : a.distance2 < b.distance2;
  });
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.distance2 > b.distance2; });
}

}  // namespace window
