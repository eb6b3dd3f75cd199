// Drawing the sky dome with its sun, moon and stars.
#include "frontends/window/view/SkyDome.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace window {

namespace {

// Paints the sky as the inside of a sphere centred on the eye, behind whatever has already written
// depth. A draw picks the shader variant for the time of day and the veil, building it on first
// use and keeping it for later frames, then sets its uniforms and draws the sphere's indexed
// triangles. The vertex shader works out the gradient and hands on the direction from the dome's
// centre; the fragment shader compares that direction with the disc's to add glow, disc or stars,
// and lays the veil on last, so it dims these too.
const char* kSkyVertex = R"(
attribute vec3 a_pos;
uniform mat4 u_mvp;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
varying vec3 v_dir;
varying vec3 v_sky;
void main() {
  v_dir = a_pos;
  // The gradient per vertex: a pow() per pixel is dear on a software rasteriser, and the dome's
  // rings are close enough that the blend between them reads the same.
  float up = a_pos.y / length(a_pos);
  v_sky = up > 0.0 ? mix(u_horizon, u_zenith, pow(up, 0.6)) : u_horizon;
  // On the far plane, so it fills only what nothing opaque covers.
  gl_Position = (u_mvp * vec4(a_pos, 1.0)).xyww;
}
)";

// Powers by squaring throughout: a software rasteriser's pow() is a long polynomial per pixel.
const char* kSkyFragment = R"(
uniform vec3 u_disc_dir;
uniform vec3 u_disc_color;
uniform vec2 u_disc_size;  // the cosines of the disc's outer and inner edge
#ifdef VEIL
uniform vec4 u_veil;       // a veil over the lens: (its colour times its alpha, 1 - alpha)
#endif
varying vec3 v_dir;
varying vec3 v_sky;
void main() {
  vec3 c = v_sky;
#if defined(SUN) || defined(MOON)
  vec3 d = normalize(v_dir);
#endif
#if defined(SUN) || defined(MOON)
  float s = max(dot(d, u_disc_dir), 0.0);
  float s8 = s * s;
  s8 *= s8;
  s8 *= s8;
  float s64 = s8 * s8;
  s64 *= s64;
  s64 *= s64;
  float disc = smoothstep(u_disc_size.x, u_disc_size.y, s);
#endif
#ifdef SUN
  float s512 = s64 * s64;
  s512 *= s512;
  s512 *= s512;
  c += u_disc_color * (s8 * GLOW + s64 * 0.25 + s512 * 0.35);
  c = mix(c, min(u_disc_color * 1.2, vec3(1.0)), disc);
#endif
#ifdef MOON
  c += u_disc_color * s64 * 0.05;
  // Stars: a few cells of a fine grid over the sky each hold one, fading towards the horizon.
  vec3 g = d * 110.0;
  vec3 p = fract(floor(g) * 0.1031);
  p += dot(p, p.zyx + 31.32);
  float h = fract((p.x + p.y) * p.z);
  vec3 f = fract(g) - 0.5;
  float star = step(0.975, h) * max(0.0, 1.0 - dot(f, f) * 9.0) * clamp(d.y * 5.0, 0.0, 1.0);
  c += vec3(star * (0.35 + 0.65 * fract(h * 37.0)));
  c = mix(c, u_disc_color, disc);
#endif
#ifdef VEIL
  c = c * u_veil.a + u_veil.rgb;
#endif
  gl_FragColor = vec4(c, 1.0);
}
)";

// The one attribute the shaders read; draw() feeds it through index 0.
const char* kAttributes[] = {"a_pos"};

}  // namespace

// Needs the GL context still current; variants that were never built have id 0 and are skipped.
SkyDome::~SkyDome() {
  for (const auto& row : programs_)
    for (const Program& p : row)
      if (p.id) gl::DeleteProgram(p.id);
}

// The time's enum value picks the row, so it must stay below 4. The reference points into a member
// array and stays valid as long as the dome does.
SkyDome::Program& SkyDome::program(SkyTime time, bool veil) {
  Program& p = programs_[static_cast<int>(time)][veil ? 1 : 0];
  if (!p.id) {
    // The #version line has to come before everything else in a GLSL source, so the defines follow
    // it and both go in front of each shader's text.
    std::string defines = veil ? "#version 120\n#define VEIL\n" : "#version 120\n";
    if (time == SkyTime::day) defines += "#define SUN\n#define GLOW 0.12\n";
    if (time == SkyTime::dusk) defines += "#define SUN\n#define GLOW 0.45\n";
    // Overcast matches none of these lines, so its shader has neither disc nor stars and outputs
    // the bare gradient.
    if (time == SkyTime::night) defines += "#define MOON\n";
    p.id = gl::build_program((defines + kSkyVertex).c_str(), (defines + kSkyFragment).c_str(), kAttributes, 1);
    // A uniform the variant doesn't use gets location -1, which GL silently ignores when set, so
    // draw() can set the disc's values under an overcast sky too.
    p.mvp = gl::GetUniformLocation(p.id, "u_mvp");
    p.zenith = gl::GetUniformLocation(p.id, "u_zenith");
    p.horizon = gl::GetUniformLocation(p.id, "u_horizon");
    p.disc_dir = gl::GetUniformLocation(p.id, "u_disc_dir");
    p.disc_color = gl::GetUniformLocation(p.id, "u_disc_color");
    p.disc_size = gl::GetUniformLocation(p.id, "u_disc_size");
    p.veil = gl::GetUniformLocation(p.id, "u_veil");
  }
  return p;
}

void SkyDome::draw(const glm::mat4& proj, const glm::mat4& view_rotation, float radius, glm::vec3 zenith,
                   glm::vec3 horizon, const SkyLook& look, const GpuMesh& sphere, bool veiled, glm::vec4 veil) {
  const Program& p = program(look.time, veiled);
  // Degrees across: a low sun looks larger, and the moon a little smaller than the day's sun.
  const float size = look.time == SkyTime::dusk ? 3.4f : look.time == SkyTime::night ? 1.9f : 2.3f;
  // Cosines grow towards the disc's centre, so the outer edge is the smaller number. By day, 2.3
  // degrees gives about 0.99919 and 1.84 degrees about 0.99948, and the disc fades in between
  // them.
  const float outer = std::cos(glm::radians(size)), inner = std::cos(glm::radians(size * 0.8f));
  const glm::mat4 mvp = proj * view_rotation * glm::scale(glm::mat4(1.0f), glm::vec3(radius * 2.0f));
  gl::UseProgram(p.id);
  gl::UniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  gl::Uniform3f(p.zenith, zenith.r, zenith.g, zenith.b);
  gl::Uniform3f(p.horizon, horizon.r, horizon.g, horizon.b);
  gl::Uniform3f(p.disc_dir, look.disc_dir.x, look.disc_dir.y, look.disc_dir.z);
  gl::Uniform3f(p.disc_color, look.disc_color.r, look.disc_color.g, look.disc_color.b);
  gl::Uniform2f(p.disc_size, outer, inner);
  if (veiled) gl::Uniform4f(p.veil, veil.x, veil.y, veil.z, veil.w);
  glEnable(GL_DEPTH_TEST);
  // The shader puts the dome at depth 1.0, equal to a depth buffer cleared to 1.0; GL_LESS would
  // reject it there.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // The eye is inside the sphere and sees the backs of its faces. Culling stays off afterwards, so
  // a later pass that needs it must enable it.
  glDisable(GL_CULL_FACE);
  gl::BindBuffer(GL_ARRAY_BUFFER, sphere.vbo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphere.ibo);
  gl::EnableVertexAttribArray(0);
  // Only positions are read, so arrays 1 and 2, which an earlier draw may have left on, are
  // switched off.
  gl::DisableVertexAttribArray(1);
  gl::DisableVertexAttribArray(2);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
  glDrawElements(GL_TRIANGLES, sphere.count, GL_UNSIGNED_SHORT, nullptr);
  // The mask also governs glClear, so leaving it off would keep the next depth clear from working.
  glDepthMask(GL_TRUE);
}

}  // namespace window
