// Drawing the sun's shadow map and the shader text that reads it.
#include "frontends/window/view/ShadowMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace window {

namespace {

const char* kDepthVertex = R"(#version 120
attribute vec3 a_pos;
uniform mat4 u_mvp;
void main() {
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

const char* kDepthFragment = R"(#version 120
void main() {
  gl_FragColor = vec4(1.0);
}
)";

// One comparing tap with linear filtering: the sampler compares the four nearest texels and blends
// them (GLSL 1.20's shadow2D, GLSL ES 3.00's texture on a sampler2DShadow, which WebGL2 has). Near
// the box's edge the shadow fades out, so the box's border never shows as a line.
const char* kReceiver = R"(
#ifdef GL_ES
uniform highp sampler2DShadow u_shadow;
#define SHADOW_TAP(p) texture(u_shadow, p)
#else
uniform sampler2DShadow u_shadow;
#define SHADOW_TAP(p) shadow2D(u_shadow, p).r
#endif
float sunlit(vec3 s) {
  vec2 e = abs(s.xy - 0.5) * 2.0;
  float edge = smoothstep(0.85, 1.0, max(max(e.x, e.y), s.z));
  if (edge >= 1.0) return 1.0;
  return mix(SHADOW_TAP(vec3(s.xy, s.z - 0.0004)), 1.0, edge);
}
)";

const char* kAttributes[] = {"a_pos"};

}  // namespace

ShadowMap::~ShadowMap() {
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteTextures(1, &depth_);
  if (program_) gl::DeleteProgram(program_);
}

const char* ShadowMap::receiver_source() { return kReceiver; }

bool ShadowMap::stands(const glm::mat4& model) {
  // A unit primitive's extent up and across the ground, from its axes.
  const float height = std::fabs(model[0].y) + std::fabs(model[1].y) + std::fabs(model[2].y);
  float across = 0.0f;
  for (int i = 0; i < 3; ++i) across = std::max(across, glm::length(glm::vec2(model[i].x, model[i].z)));
  return height >= 0.3f && (height >= 1.5f || height >= 0.1f * across);
}

bool ShadowMap::make() {
  if (!caps_.framebuffers) return false;
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  // 16 bits: over the box's depth that is steps of millimetres, far below the bias, in half the
  // memory of 24 (which a software rasteriser keeps in 32).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, box_.texels, box_.texels, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               nullptr);
  // Compared as it is read, and the four results blended: a soft edge for one tap.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl::GenFramebuffers(1, &fbo_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
#ifndef __EMSCRIPTEN__
  // Depth only: desktop GL wants no colour buffer named (OpenGL ES has no such rule).
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
#endif
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) return false;
  program_ = gl::build_program(kDepthVertex, kDepthFragment, kAttributes, 1);
  mvp_ = gl::GetUniformLocation(program_, "u_mvp");
  return true;
}

bool ShadowMap::begin(glm::vec3 eye, glm::vec3 forward, glm::vec3 light_dir) {
  casters_.clear();
  if (failed_) return false;
  if (!fbo_ && !make()) {
    std::fprintf(stderr, "busline: no depth texture target for the sun's shadows; drawing without them\n");
    failed_ = true;
    return false;
  }
  light_vp_ = box_.fit(eye, forward, light_dir);
  frustum_ = Frustum(light_vp_);
  return true;
}

void ShadowMap::add(const glm::mat4& model, const GpuMesh* mesh, bool mirrored) {
  casters_.push_back({model, mesh, mirrored});
}

void ShadowMap::render() {
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, box_.texels, box_.texels);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (casters_.empty()) return;
  gl::UseProgram(program_);
  gl::EnableVertexAttribArray(0);
  gl::DisableVertexAttribArray(1);
  gl::DisableVertexAttribArray(2);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The faces turned away from the sun write the depth: the lit faces then never shadow themselves,
  // and the polygon offset covers the faces along the light.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  const GpuMesh* bound = nullptr;
  bool mirrored = false;
  glFrontFace(GL_CCW);  // the light's view mirrors nothing, unlike the camera's
  for (const Caster& c : casters_) {
    if (c.mesh != bound) {
      gl::BindBuffer(GL_ARRAY_BUFFER, c.mesh->vbo);
      gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.mesh->ibo);
      gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
      bound = c.mesh;
    }
    if (c.mirrored != mirrored) {
      glFrontFace(c.mirrored ? GL_CW : GL_CCW);
      mirrored = c.mirrored;
    }
    const glm::mat4 mvp = light_vp_ * c.model;
    gl::UniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    glDrawElements(GL_TRIANGLES, c.mesh->count, GL_UNSIGNED_SHORT, nullptr);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
}

void ShadowMap::bind(GLint light_vp_uniform, GLint map_uniform) const {
  gl::UniformMatrix4fv(light_vp_uniform, 1, GL_FALSE, glm::value_ptr(light_vp_));
  gl::Uniform1i(map_uniform, 1);
  gl::ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, depth_);
  gl::ActiveTexture(GL_TEXTURE0);
}

}  // namespace window
