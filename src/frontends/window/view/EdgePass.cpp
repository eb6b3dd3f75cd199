// The edge pass: one full-picture draw of a filter that reads five pixels (nine on an edge).
#include "frontends/window/view/EdgePass.h"

#include <algorithm>
#include <cstdio>

namespace window {

const char* const kWholePictureVertex = R"(#version 120
attribute vec2 a_pos;
varying vec2 v_uv;
void main() {
  v_uv = a_pos;
  gl_Position = vec4(a_pos * 2.0 - 1.0, 0.0, 1.0);
}
)";

namespace {

// Each read half a pixel off a corner is, by the linear filter, the mean of the four pixels there:
// four reads see the 3x3 pixels round this one. Where their brightness spreads widely the pixel is
// on an edge, which runs across the way the brightness changes: the picture is read along it, two
// and four pixels' span, and the wider mean is taken unless it strays out of what lies round the
// pixel (a corner or a thin line), when the narrow one is. Off the edges the pixel is pushed away
// from the mean round it (an unsharp mask), held within what lies round it, so no halo grows.
const char* kFragment = R"(#version 120
uniform sampler2D u_tex;
uniform vec2 u_texel;     // one pixel of the picture, in texture units
uniform float u_smooth;   // 1: smooth the edges
uniform float u_sharpen;  // how much the pixel is pushed away from the mean round it
varying vec2 v_uv;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec4 centre = texture2D(u_tex, v_uv);
  vec3 m = centre.rgb;
  vec3 nw = texture2D(u_tex, v_uv + vec2(-0.5, 0.5) * u_texel).rgb;
  vec3 ne = texture2D(u_tex, v_uv + vec2(0.5, 0.5) * u_texel).rgb;
  vec3 sw = texture2D(u_tex, v_uv + vec2(-0.5, -0.5) * u_texel).rgb;
  vec3 se = texture2D(u_tex, v_uv + vec2(0.5, -0.5) * u_texel).rgb;
  float lm = luma(m), lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
  float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
  vec3 c;
  if (u_smooth > 0.5 && hi - lo > max(0.05, hi * 0.125)) {
    vec2 dir = vec2((lnw + lne) - (lsw + lse), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-3.0), vec2(3.0)) * u_texel;
    vec3 narrow = 0.5 * (texture2D(u_tex, v_uv - dir / 6.0).rgb + texture2D(u_tex, v_uv + dir / 6.0).rgb);
    vec3 wide = 0.5 * narrow + 0.25 * (texture2D(u_tex, v_uv - dir * 0.5).rgb + texture2D(u_tex, v_uv + dir * 0.5).rgb);
    float lw = luma(wide);
    c = lw < lo || lw > hi ? narrow : wide;
  } else {
    vec3 around_lo = min(min(nw, ne), min(sw, se)), around_hi = max(max(nw, ne), max(sw, se));
    c = clamp(m + (m - 0.25 * (nw + ne + sw + se)) * u_sharpen, min(m, around_lo), max(m, around_hi));
  }
  gl_FragColor = vec4(c, centre.a);
}
)";

const char* kAttributes[] = {"a_pos"};

}  // namespace

EdgePass::~EdgePass() {
  release_target();
  if (program_) gl::DeleteProgram(program_);
}

float EdgePass::sharpness(float scale, float own) {
  if (own <= 0.0f || scale >= own) return 0.0f;
  // About what bilinear scaling takes from edges a third again as large, and no more: a stronger
  // mask brings back the stair steps the smaller picture has.
  return std::min(0.6f, 1.5f * (1.0f - scale / own));
}

void EdgePass::prepare() {
  if (program_) return;
  program_ = gl::build_program(kWholePictureVertex, kFragment, kAttributes, 1);
  gl::UseProgram(program_);
  gl::Uniform1i(gl::GetUniformLocation(program_, "u_tex"), 0);
  texel_ = gl::GetUniformLocation(program_, "u_texel");
  smooth_ = gl::GetUniformLocation(program_, "u_smooth");
  sharpen_ = gl::GetUniformLocation(program_, "u_sharpen");
}

void EdgePass::release_target() {
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
  fbo_ = tex_ = 0;
  w_ = h_ = 0;
}

GLuint EdgePass::apply(GLuint source, int w, int h, bool smooth, float sharpen, GLuint corners) {
  if (failed_) return 0;
  if (tex_ && (w != w_ || h != h_)) release_target();
  if (!tex_) {
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    if (es_)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "busline: the edge pass's target %dx%d is not available; the view is shown unfiltered\n", w, h);
      gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
      release_target();
      failed_ = true;
      return 0;
    }
    w_ = w;
    h_ = h;
  }
  prepare();
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  gl::UseProgram(program_);
  gl::Uniform2f(texel_, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
  gl::Uniform1f(smooth_, smooth ? 1.0f : 0.0f);
  gl::Uniform1f(sharpen_, sharpen);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::draw_unit_square(corners);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  return tex_;
}

}  // namespace window
