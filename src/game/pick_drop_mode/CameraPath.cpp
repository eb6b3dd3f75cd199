// CameraPath: moves a shot's camera along a path while the shot is on.
#include "game/pick_drop_mode/CameraPath.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void CameraPath::describe(engine::Describe<CameraPath>& d) {
  d.field("points", &CameraPath::points).field("looks", &CameraPath::looks).field("seconds", &CameraPath::seconds);
}

BUSLINE_COMPONENT(CameraPath)

namespace {

// A smooth curve through every point (Catmull-Rom), `t` from 0 at the first to 1 at the last.
glm::vec3 along(const engine::Array<glm::vec3>& p, float t) {
  const int n = p.length();
  if (n == 1) return p[0];
  const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(n - 1);
  const int i = std::min(static_cast<int>(x), n - 2);
  const float u = x - static_cast<float>(i);
  auto at = [&](int k) { return p[static_cast<std::size_t>(std::clamp(k, 0, n - 1))]; };
  const glm::vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const float u2 = u * u, u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

}  // namespace

void CameraPath::on_enable() {
  elapsed_ = 0.0f;
  place();
}

void CameraPath::update() {
  elapsed_ += static_cast<float>(engine::delta_time());
  place();
}

void CameraPath::place() {
  if (points.size() == 0) return;
  const float t = seconds > 0.0f ? elapsed_ / seconds : 1.0f;
  const glm::vec3 at = along(points, t);
  engine::GameObject& o = object();
  o.set_local_position(at);
  if (looks.size() == 0) return;
  const glm::vec3 dir = along(looks, t) - at;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // Straight up or down the view has no defined roll: keep the last one.
  if (glm::dot(dir, dir) < 1e-8f || glm::length(glm::cross(glm::normalize(dir), up)) < 1e-4f) return;
  o.set_local_rotation(glm::quatLookAtLH(glm::normalize(dir), up));  // local +z along the view
}
