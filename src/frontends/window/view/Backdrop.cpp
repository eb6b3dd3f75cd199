// Drawing the far land round a place: a ring of outline on the sky, lit and hazed per vertex.
#include "frontends/window/view/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace window {

namespace {

// Colour and haze per vertex: the pixels only interpolate, so the ring costs almost nothing more
// than the sky it covers.
const char* kVertex = R"(#version 120
attribute vec3 a_pos;
attribute vec3 a_normal;  // the land's colour
attribute vec2 a_uv;      // x: how far it is hazed into the horizon
uniform mat4 u_mvp;
uniform vec3 u_light;
uniform vec3 u_horizon;
uniform vec4 u_veil;
varying vec3 v_color;
void main() {
  v_color = mix(a_normal * u_light, u_horizon, a_uv.x) * u_veil.w + u_veil.xyz;
  vec4 p = u_mvp * vec4(a_pos, 1.0);
  // Just short of the far plane: behind everything, in front of the sky dome drawn after it.
  gl_Position = vec4(p.xy, p.w * 0.999999, p.w);
}
)";

// Alpha stays at 1 because the vertex shader has already worked the veil into the colour, so the
// ring needs no blending.
const char* kFragment = R"(#version 120
varying vec3 v_color;
void main() {
  gl_FragColor = vec4(v_color, 1.0);
}
)";

// The order matters: draw() feeds these as attributes 0, 1 and 2.
const char* kAttributes[] = {"a_pos", "a_normal", "a_uv"};

// 1 at the peaks, falling steeply between them: a mountain ridge, not a wave.
float ridge(float x) { return 1.0f - std::fabs(std::sin(x)); }

// Scatters the bits of neighbouring block numbers so that adjacent blocks get unrelated heights.
// The same number gives the same result, so a skyline keeps its outline between runs; the unsigned
// products may wrap.
std::uint32_t mix_bits(std::uint32_t h) {
  h = (h ^ (h >> 16)) * 0x45d9f3bu;
  h = (h ^ (h >> 16)) * 0x45d9f3bu;
  return h ^ (h >> 16);
}

struct Look {
  glm::vec3 foot, knee, top, snow;
  float snow_from;  // a peak above this slope is white
  float haze = 0.45f;  // how far its top fades into the horizon: nearer land shows clearer
};

// Leaves `l` untouched and returns false for an unknown kind, which is what known() relies on.
// Where snow_from is 1, the outline stays far below it, so the empty snow colour is never used.
bool look_of(std::string_view kind, Look& l) {
  if (kind == "mountains") l = {{0.24f, 0.33f, 0.27f}, {0.36f, 0.4f, 0.44f}, {0.44f, 0.46f, 0.5f}, {0.9f, 0.92f, 0.96f}, 0.12f, 0.3f};
  else if (kind == "peaks") l = {{0.6f, 0.65f, 0.72f}, {0.74f, 0.78f, 0.85f}, {0.86f, 0.88f, 0.93f}, {0.96f, 0.97f, 1.0f}, 0.1f, 0.35f};
  else if (kind == "hills") l = {{0.3f, 0.42f, 0.28f}, {0.32f, 0.45f, 0.3f}, {0.36f, 0.5f, 0.33f}, {}, 1.0f, 0.4f};
  else if (kind == "dunes") l = {{0.85f, 0.68f, 0.46f}, {0.9f, 0.74f, 0.52f}, {0.95f, 0.82f, 0.6f}, {}, 1.0f, 0.3f};
  else if (kind == "skyline") l = {{0.3f, 0.34f, 0.42f}, {0.32f, 0.36f, 0.44f}, {0.36f, 0.4f, 0.48f}, {}, 1.0f};
  else return false;
  return true;
}

}  // namespace

Backdrop::~Backdrop() {
  for (auto& [kind, r] : rings_)
    if (r.vbo) gl::DeleteBuffers(1, &r.vbo);
  if (program_) gl::DeleteProgram(program_);
}

bool Backdrop::known(std::string_view kind) {
  Look l;
  return look_of(kind, l);
}

std::vector<float> Backdrop::outline(std::string_view kind) {
  if (!known(kind)) return {};
  auto smooth = [&](float t) {
    if (kind == "mountains" || kind == "peaks") {
      // The multipliers of t are whole numbers here and in the other smooth outlines, so the curve
      // at a full turn meets its start and the ring closes without a step.
      const float h = 0.03f + 0.03f * ridge(3.0f * t + 1.0f) + 0.02f * ridge(7.0f * t + 0.3f) + 0.01f * ridge(17.0f * t + 2.0f) +
                      0.012f * std::sin(2.0f * t);
      return (kind == "peaks" ? 2.0f : 1.7f) * std::max(h, 0.012f);
    }
    if (kind == "hills")
      return std::max(0.006f, 0.02f + 0.012f * std::sin(3.0f * t + 1.0f) + 0.008f * std::sin(7.0f * t + 2.0f) + 0.004f * std::sin(13.0f * t));
    return std::max(0.006f, 0.02f + 0.014f * (0.5f + 0.5f * std::sin(6.0f * t + 1.0f)) + 0.008f * std::sin(11.0f * t + 2.0f));
  };
  std::vector<float> out;
  out.reserve(2 * kSegments);
  for (int i = 0; i < kSegments; ++i) {
    if (kind == "skyline") {
      // Blocks two segments wide: mostly mid-rise, some low, now and then a tower.
      const std::uint32_t h = mix_bits(static_cast<std::uint32_t>(i / 2) + 977u);
      const float r = static_cast<float>(h & 0xffffu) / 65535.0f;
      // For example, r = 0.2 gives a low 0.014, r = 0.6 a mid-rise 0.04 and r = 0.95 a tower of
      // 0.085.
      const float height = r < 0.3f ? 0.008f + 0.03f * r : r > 0.92f ? 0.085f : 0.025f + 0.05f * (r - 0.3f);
      // Equal ends make a flat roof. Storing two heights per segment lets the next block start at
      // another height at the same angle, a sheer edge instead of a slope.
      out.insert(out.end(), {height, height});
    } else {
      const float a0 = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
      const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / kSegments;
      out.insert(out.end(), {smooth(a0), smooth(a1)});
    }
  }
  return out;
}

// Builds a kind's ring on first use and keeps it. The kind must be known, since an unknown one has
// no heights to index; draw() checks that first. The reference stays valid as more rings are
// added, because map entries do not move.
const Backdrop::Ring& Backdrop::ring(std::string_view kind) {
  auto it = rings_.find(kind);
  if (it != rings_.end()) return it->second;
  Look l;
  look_of(kind, l);
  const std::vector<float> heights = outline(kind);
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(kSegments) * 12 * 8);
  constexpr float kFoot = -0.06f;  // under the horizon, where the ground's fog meets it
  auto vertex = [&](float a, float y, glm::vec3 c, float haze) {
    // The ring has radius 1 round the eye, so a slope is directly a y. The closing zero fills
    // a_uv's second half and makes a vertex 8 floats, the 32-byte stride draw() uses.
    v.insert(v.end(), {std::sin(a), y, std::cos(a), c.r, c.g, c.b, haze, 0.0f});
  };
  for (int i = 0; i < kSegments; ++i) {
    const float a[2] = {glm::two_pi<float>() * static_cast<float>(i) / kSegments,
                        glm::two_pi<float>() * static_cast<float>(i + 1) / kSegments};
    const float h[2] = {heights[static_cast<std::size_t>(2 * i)], heights[static_cast<std::size_t>(2 * i + 1)]};
    glm::vec3 top[2];
    for (int k = 0; k < 2; ++k) top[k] = h[k] > l.snow_from ? l.snow : l.top;
    // Two bands a segment, foot to knee and knee to top, so a snow cap and the haze have a shape.
    const float rows[3][2] = {{kFoot, kFoot}, {h[0] * 0.55f, h[1] * 0.55f}, {h[0], h[1]}};
    const glm::vec3 colours[3][2] = {{l.foot, l.foot}, {l.knee, l.knee}, {top[0], top[1]}};
    // From foot to top: mountains, with haze 0.3, get 1, 0.5 and 0.3, so the foot melts wholly
    // into the horizon colour.
    const float haze[3] = {1.0f, 0.35f + l.haze * 0.5f, l.haze};
    for (int r = 0; r < 2; ++r) {
      auto at = [&](int k, int row) { vertex(a[k], rows[row][k], colours[row][k], haze[row]); };
      at(0, r), at(1, r), at(1, r + 1);
      at(0, r), at(1, r + 1), at(0, r + 1);
    }
  }
  Ring ring;
  gl::GenBuffers(1, &ring.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, ring.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  // Two bands of two triangles make 12 vertices a segment, 1728 for the ring.
  ring.count = static_cast<GLsizei>(v.size() / 8);
  return rings_.emplace(std::string(kind), ring).first->second;
}

void Backdrop::prepare() {
  if (program_) return;
  program_ = gl::build_program(kVertex, kFragment, kAttributes, 3);
  mvp_ = gl::GetUniformLocation(program_, "u_mvp");
  light_ = gl::GetUniformLocation(program_, "u_light");
  horizon_ = gl::GetUniformLocation(program_, "u_horizon");
  veil_ = gl::GetUniformLocation(program_, "u_veil");
}

// `view_rotation` must carry no translation, as the ring is centred on the eye and only one unit
// away.
void Backdrop::draw(std::string_view kind, const glm::mat4& proj, const glm::mat4& view_rotation, glm::vec3 light,
                    glm::vec3 horizon, glm::vec4 veil) {
  if (!known(kind)) return;
  prepare();
  const Ring& r = ring(kind);
  const glm::mat4 mvp = proj * view_rotation;
  gl::UseProgram(program_);
  gl::UniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  gl::Uniform3f(light_, light.r, light.g, light.b);
  gl::Uniform3f(horizon_, horizon.r, horizon.g, horizon.b);
  gl::Uniform4f(veil_, veil.x, veil.y, veil.z, veil.w);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Depth is written so that the sky dome drawn later fails the test behind the land.
  glDepthMask(GL_TRUE);
  // The ring is seen from inside, so its triangles must show whichever way they wind.
  glDisable(GL_CULL_FACE);
  // Bound before the pointers are set, because each pointer call takes the buffer bound at that
  // moment.
  gl::BindBuffer(GL_ARRAY_BUFFER, r.vbo);
  for (GLuint a = 0; a < 3; ++a) gl::EnableVertexAttribArray(a);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
  gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
  glDrawArrays(GL_TRIANGLES, 0, r.count);
}

}  // namespace window
