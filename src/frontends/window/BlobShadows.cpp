// Drawing the soft patches under the vehicles.
#include "frontends/window/BlobShadows.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

namespace window {

namespace {

const char* kBlobVertex = R"(#version 120
attribute vec2 a_pos;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() {
  v_uv = a_pos;
  gl_Position = u_mvp * vec4(a_pos.x, 0.0, a_pos.y, 1.0);
}
)";

// A rounded rectangle, darkest in the middle and fading well before its edge, so it has no outline.
const char* kBlobFragment = R"(#version 120
uniform float u_alpha;
varying vec2 v_uv;
void main() {
  vec2 q = v_uv * v_uv;
  q *= q;
  float a = 1.0 - smoothstep(0.0, 1.0, q.x + q.y);
  gl_FragColor = vec4(0.0, 0.0, 0.0, a * u_alpha);
}
)";

const char* kAttributes[] = {"a_pos"};

// Just above the ground, so a slope's own triangles under the wheels do not cut through it; the
// polygon offset keeps it from flickering against the ground it lies on.
constexpr float kLift = 0.04f;

}  // namespace

BlobShadows::~BlobShadows() {
  if (program_) gl::DeleteProgram(program_);
  if (corners_) gl::DeleteBuffers(1, &corners_);
}

bool BlobShadows::footprint(const engine::GameObject& vehicle, glm::mat4& out) {
  for (const auto& c : vehicle.components()) {
    const auto* box = dynamic_cast<const engine::BoxCollider*>(c.get());
    if (!box || box->trigger || !box->enabled()) continue;
    // Half sizes, a little wider than the body so the patch shows around it from above.
    const glm::vec3 half(box->size.x * 0.5f * 1.4f, 1.0f, box->size.z * 0.5f * 1.15f);
    out = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(box->center.x, kLift, box->center.z)), half);
    return true;
  }
  return false;
}

void BlobShadows::add(const engine::GameObject& vehicle, const glm::mat4& world, glm::vec3 eye, glm::vec2 fog,
                      const Frustum& frustum) {
  glm::mat4 local;
  if (!footprint(vehicle, local)) return;
  const glm::mat4 model = world * local;
  const glm::vec3 centre(model[3]);
  const float radius = glm::length(glm::vec3(model[0])) + glm::length(glm::vec3(model[2]));
  if (!frustum.sees(centre, radius)) return;
  // As far as the fog hides the ground, it hides the patch.
  const float f = std::clamp((glm::distance(centre, eye) - fog.x) / std::max(fog.y - fog.x, 1.0f), 0.0f, 1.0f);
  if (f < 1.0f) blobs_.push_back({model, 1.0f - f});
}

void BlobShadows::draw(const glm::mat4& view_proj, float darkness) {
  if (blobs_.empty()) return;
  if (!program_) {
    program_ = gl::build_program(kBlobVertex, kBlobFragment, kAttributes, 1);
    mvp_ = gl::GetUniformLocation(program_, "u_mvp");
    alpha_ = gl::GetUniformLocation(program_, "u_alpha");
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl::GenBuffers(1, &corners_);
    gl::BindBuffer(GL_ARRAY_BUFFER, corners_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  }
  gl::UseProgram(program_);
  gl::BindBuffer(GL_ARRAY_BUFFER, corners_);
  gl::EnableVertexAttribArray(0);
  gl::DisableVertexAttribArray(1);
  gl::DisableVertexAttribArray(2);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2.0f, -4.0f);
  for (const Blob& b : blobs_) {
    const glm::mat4 mvp = view_proj * b.model;
    gl::UniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    gl::Uniform1f(alpha_, b.alpha * darkness);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  blobs_.clear();
}

}  // namespace window
