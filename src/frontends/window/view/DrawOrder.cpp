// Culling against the view volume and the drawing order of the 3D view.
#include "frontends/window/view/DrawOrder.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace window {

Frustum::Frustum(const glm::mat4& m) {
  for (int i = 0; i < 3; ++i) {
    // glm indexes columns first, so a row is gathered across all four.
    const glm::vec4 row_i(m[0][i], m[1][i], m[2][i], m[3][i]);
    const glm::vec4 row_w(m[0][3], m[1][3], m[2][3], m[3][3]);
    // Clip space keeps -w <= x <= w, so w + x and w - x are both at least 0 inside.
    planes_[i * 2] = row_w + row_i;
    planes_[i * 2 + 1] = row_w - row_i;
  }
  // Unit normals let sees() compare plane distances directly with a radius.
  for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

bool Frustum::sees(glm::vec3 c, float r) const {
  // A sphere just outside a corner can pass every plane, so it is drawn needlessly but never
  // wrongly culled.
  for (const glm::vec4& p : planes_)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

void order_for_drawing(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    // If just one is a backdrop, a goes first when b is it.
    return a.backdrop != b.backdrop ? b.backdrop : a.distance2 < b.distance2;
  });
  std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.ground_patch != b.ground_patch ? a.ground_patch : a.distance2 > b.distance2;
  });
}

}  // namespace window
