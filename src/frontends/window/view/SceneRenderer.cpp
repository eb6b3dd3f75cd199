// Drawing the 3D view with OpenGL 2.1 and GLSL 1.20, which Mesa's software renderer runs too.
// Long because its passes share one frame's collected items, programs and targets; what stands
// alone (shadows, sky, backdrop, batching, draw order, the edge pass) lives in its own file here.
#include "frontends/window/view/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <utility>

#include "engine/physics/Physics.h"
#include "engine/render/Model.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "frontends/window/ResidentMemory.h"
#include "frontends/window/view/ShadowMap.h"
#include "frontends/window/gl/TextureCache.h"

namespace window {

namespace {

// Lighting per vertex is exact on the flat faces that make most of a level and cheaper per pixel;
// per-pixel lighting only rounds the curved ones better. The middle tier draws the 3D view at three
// quarters of the window's size (the UI stays at full size and sharp): a little softer, far fewer pixels.
const QualityPreset kPresets[3] = {
    {0.6f, 0, false, 12, Filtering::bilinear, false},
    {0.75f, 0, false, 24, Filtering::mipmapped, false},
    {1.0f, 4, true, 40, Filtering::anisotropic, true},
};

// A sphere of n sides strays from the true outline by r (1 - cos(pi / n)): below half a pixel with 12
// sides up to a radius of 15 pixels, with 24 up to 58.
constexpr int kCoarseSegments[2] = {12, 24};
constexpr float kCoarseUpTo[2] = {15.0f, 58.0f};

// A small plain sphere that is not lit shows nothing but its outline: drawn as a flat round of 24
// sides facing the eye (22 triangles against 144), rounder than the coarse sphere it replaces.
constexpr int kDiscSides = 24;

const glm::vec3 kDefaultSky{0.42f, 0.62f, 0.9f};
// The tier from which the sun casts through a shadow map; below it, vehicles have soft patches.
constexpr int kSunShadowTier = 2;
// A model whose bounding radius is fewer pixels than this draws its stand-in for the distance.
constexpr float kFarModelPixels = 12.0f;
// The game's resident memory where the driver keeps the GPU's memory in the process (a software
// rasteriser): a phone's share for a game. The view's steps up keep 5 MB of it for what a frame
// holds for a moment (the rasteriser's bins) and what a level adds as it goes on (a hint's panel,
// traffic gathering): the cheap steps of pixels up to the floor are taken early in a scene, and a
// level that grows later went over with 4.
constexpr double kMemoryBudgetMb = 120.0;
constexpr double kMemoryMarginMb = 5.0;

const char* kWorldCommon = R"(
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
varying vec2 v_uv;
varying vec3 v_world;
#ifdef SHADOWS
// Where the point is in the sun's map: the sun's view is orthographic, so this is linear in the
// position and made per vertex, not per pixel.
varying vec3 v_shadow;
#endif
#ifdef PER_PIXEL
varying vec3 v_normal;
// The material's colour and whether it is unlit.
varying vec4 v_tint;
#else
// The light times the material's colour.
varying vec3 v_light;
#endif
// The scene's ambient colour sets the overall light level, so a darker ambient reads as dusk.
// `sunlit` is 0 where the sun's shadow falls.
vec3 lighting(vec3 n, float sunlit, float unlit) {
  float d = max(dot(n, -u_light_dir), 0.0) * sunlit;
  return mix(u_ambient * 1.25 * (vec3(0.45) + 0.65 * d * u_light_color), vec3(1.0), unlit);
}
)";

const char* kWorldVertex = R"(
attribute vec3 a_pos;
attribute vec3 a_normal;
attribute vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal;
uniform vec4 u_tiling_offset;
// The material's colour and whether it is unlit reach the pixels through the vertices, so what the
// pixels read stays the same from draw to draw: a software rasteriser keeps a copy of that (some
// 64 KB) for each draw that changes it until the frame is drawn.
uniform vec4 u_color;
uniform float u_unlit;
#ifdef SHADOWS
uniform mat4 u_light_vp;
#endif
void main() {
  v_uv = a_uv * u_tiling_offset.xy + u_tiling_offset.zw;
  v_world = (u_model * vec4(a_pos, 1.0)).xyz;
#ifdef SHADOWS
  v_shadow = (u_light_vp * vec4(v_world, 1.0)).xyz * 0.5 + 0.5;
#endif
  vec3 n = normalize(u_normal * a_normal);
#ifdef PER_PIXEL
  v_normal = n;
  v_tint = vec4(u_color.rgb, u_unlit);
#else
  v_light = lighting(n, 1.0, u_unlit) * u_color.rgb;
#endif
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

const char* kWorldFragment = R"(
uniform sampler2D u_tex;
uniform float u_alpha;  // the material's, which changes from draw to draw only among see-through ones
// After dark, what a painted surface marks with an alpha below 1 (lit windows) shines by itself.
uniform float u_glow;
uniform vec3 u_fog_color;
// The fog's share at a distance d is d * x + y: the range's division is made once, not per pixel.
uniform vec2 u_fog;
uniform vec3 u_eye;
#ifdef VEIL
// A see-through veil over the lens (snow on the glass): (its colour times its alpha, 1 - alpha),
// laid on here over what lies beyond its plane (dot(xyz, p) > w) instead of blended over the whole
// picture once more. A program of its own: the test costs a software rasteriser some 10% a pixel.
uniform vec4 u_veil;
uniform vec4 u_veil_plane;
#endif
void main() {
  vec4 base = texture2D(u_tex, v_uv);
  // Only an opaque material reads its texture's alpha as shine, and its pixels stay opaque.
  float opaque = step(0.999, u_alpha);
  float shine = (1.0 - base.a) * u_glow * opaque;
  base.a = mix(base.a * u_alpha, 1.0, opaque);
#ifdef PER_PIXEL
#ifdef SHADOWS
  // The map is read only where the sun reaches the face at all.
  vec3 n = normalize(v_normal);
  float lit = 1.0;
  if (dot(n, u_light_dir) < 0.0) lit = sunlit(v_shadow);
  vec3 light = lighting(n, lit, v_tint.a) * v_tint.rgb;
#else
  vec3 light = lighting(normalize(v_normal), 1.0, v_tint.a) * v_tint.rgb;
#endif
#else
  vec3 light = v_light;
#endif
  float f = clamp(distance(v_world, u_eye) * u_fog.x + u_fog.y, 0.0, 1.0);
  vec3 c = mix(base.rgb * max(light, vec3(shine)), u_fog_color, f);
#ifdef VEIL
  if (dot(u_veil_plane.xyz, v_world) > u_veil_plane.w) c = c * u_veil.a + u_veil.rgb;
#endif
  gl_FragColor = vec4(c, base.a);
}
)";

// The off-screen picture scaled onto the window.
const char* kPresentFragment = R"(#version 120
uniform sampler2D u_tex;
varying vec2 v_uv;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv);
}
)";

// A see-through colour over the whole picture (a panel under the whole UI), laid on before the
// picture is scaled onto the window: on a smaller picture it blends fewer pixels than the UI would.
const char* kTintVertex = R"(#version 120
attribute vec2 a_pos;
void main() {
  gl_Position = vec4(a_pos * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kTintFragment = R"(#version 120
uniform vec4 u_tint;
void main() {
  gl_FragColor = u_tint;
}
)";

const char* kAttributes[] = {"a_pos", "a_normal", "a_uv"};

}  // namespace

const QualityPreset& quality_preset(int level) { return kPresets[std::clamp(level, 0, 2)]; }

SceneRenderer::SceneRenderer(const gl::Caps& caps, TextureCache& textures)
    : caps_(caps), textures_(textures), models_(textures), blobs_(textures) {
  // Programs are compiled when first drawn with, so start-up and the menus pay for none of the 3D ones.
  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  gl::GenBuffers(1, &corners_vbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, corners_vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  renderers_.reserve(1024);
  opaque_.reserve(1024);
  transparent_.reserve(256);
  // A software rasteriser keeps the GPU's memory in the process: the view climbs only as far as
  // the game's memory budget allows. (The first scene has loaded by now, so the budget is the
  // whole process's, not a share over what was there at start.)
  if (caps_.software && peak_resident_mb() > 0.0)
    dynamic_.limit_memory([] { return kMemoryBudgetMb - kMemoryMarginMb - peak_resident_mb(); });
}

SceneRenderer::~SceneRenderer() {
  release_targets();
  release(box_);
  release(plane_);
  release(disc_);
  release(cylinder_);
  release(sphere_);
  for (auto& [k, m] : capsules_) release(m);
  for (const Program& p : world_)
    if (p.id) gl::DeleteProgram(p.id);
  if (present_program_) gl::DeleteProgram(present_program_);
  if (tint_program_) gl::DeleteProgram(tint_program_);
  gl::DeleteBuffers(1, &corners_vbo_);
}

SceneRenderer::Program SceneRenderer::make_world_program(bool per_pixel, bool shadows, bool veil) {
  const std::string head = std::string("#version 120\n") + (per_pixel ? "#define PER_PIXEL\n" : "") +
                           (shadows ? "#define SHADOWS\n" : "") + (veil ? "#define VEIL\n" : "") + kWorldCommon;
  const std::string vs = head + kWorldVertex, fs = head + (shadows ? ShadowMap::receiver_source() : "") + kWorldFragment;
  Program p;
  p.id = gl::build_program(vs.c_str(), fs.c_str(), kAttributes, 3);
  auto u = [&](const char* name) { return gl::GetUniformLocation(p.id, name); };
  p.mvp = u("u_mvp");
  p.model = u("u_model");
  p.normal = u("u_normal");
  p.tiling_offset = u("u_tiling_offset");
  p.color = u("u_color");
  p.unlit = u("u_unlit");
  p.alpha = u("u_alpha");
  p.light_dir = u("u_light_dir");
  p.light_color = u("u_light_color");
  p.ambient = u("u_ambient");
  p.fog_color = u("u_fog_color");
  p.fog = u("u_fog");
  p.eye = u("u_eye");
  p.tex = u("u_tex");
  p.light_vp = u("u_light_vp");
  p.shadow = u("u_shadow");
  p.veil = u("u_veil");
  p.veil_plane = u("u_veil_plane");
  p.glow = u("u_glow");
  return p;
}

SceneRenderer::Mesh SceneRenderer::upload(MeshData data) {
  Mesh m;
  gl::GenBuffers(1, &m.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(),
                 GL_STATIC_DRAW);
  gl::GenBuffers(1, &m.ibo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
  m.count = static_cast<GLsizei>(data.indices.size());
  m.cpu = std::make_shared<const MeshData>(std::move(data));
  return m;
}

void SceneRenderer::release(Mesh& m) {
  if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
  if (m.ibo) gl::DeleteBuffers(1, &m.ibo);
  m = Mesh{};
}

void SceneRenderer::build_meshes(int segments) {
  if (segments == segments_) return;
  release(cylinder_);
  release(sphere_);
  for (Mesh& m : coarse_spheres_) release(m);
  for (auto& [k, m] : capsules_) release(m);
  capsules_.clear();
  if (!box_.vbo) box_ = upload(make_box());
  if (!plane_.vbo) plane_ = upload(make_plane());
  if (!disc_.vbo) disc_ = upload(make_disc(kDiscSides));
  cylinder_ = upload(make_cylinder(segments));
  sphere_ = upload(make_sphere(segments));
  for (int i = 0; i < 2; ++i)
    if (kCoarseSegments[i] < segments) coarse_spheres_[i] = upload(make_sphere(kCoarseSegments[i]));
  segments_ = segments;
}

const SceneRenderer::Mesh* SceneRenderer::mesh_for(Shape shape, float capsule_height, float pixels) {
  if (shape == Shape::sphere)
    for (int i = 0; i < 2; ++i)
      if (coarse_spheres_[i].vbo && pixels < kCoarseUpTo[i]) return &coarse_spheres_[i];
  switch (shape) {
    case Shape::box: return &box_;
    case Shape::plane: return &plane_;
    case Shape::cylinder: return &cylinder_;
    case Shape::sphere: return &sphere_;
    case Shape::capsule: {
      const int key = static_cast<int>(std::lround(capsule_height * 4.0f));
      auto it = capsules_.find(key);
      if (it == capsules_.end())
        it = capsules_.emplace(key, upload(make_capsule(segments_, static_cast<float>(key) / 4.0f))).first;
      return &it->second;
    }
  }
  return &box_;
}

void SceneRenderer::release_targets() {
  if (scene_fbo_) gl::DeleteFramebuffers(1, &scene_fbo_);
  if (resolve_fbo_) gl::DeleteFramebuffers(1, &resolve_fbo_);
  if (color_rb_) gl::DeleteRenderbuffers(1, &color_rb_);
  if (depth_rb_) gl::DeleteRenderbuffers(1, &depth_rb_);
  if (target_tex_) glDeleteTextures(1, &target_tex_);
  scene_fbo_ = resolve_fbo_ = color_rb_ = depth_rb_ = target_tex_ = 0;
  offscreen_ = false;
  edges_.release_target();
}

void SceneRenderer::set_adaptive(bool on) {
  if (on == adaptive_) return;
  adaptive_ = on;
  targets_due_ = quality_ >= 0;
}

void SceneRenderer::frame_cost(double ms) {
  if (adaptive_ && drew_view_ && dynamic_.frame(ms)) targets_due_ = true;
}

// A tier's own picture: its preset's size and detail, the sun's shadows where it casts them, and
// the edge pass (which does nothing to a multisampled picture of its own size).
static DynamicScale::Step own_step(int level) {
  const QualityPreset& q = quality_preset(level);
  return {q.render_scale, level, level >= kSunShadowTier && q.per_pixel_light, true};
}

DynamicScale::Step SceneRenderer::step() const { return adaptive_ ? dynamic_.step() : own_step(std::max(quality_, 0)); }

float SceneRenderer::view_scale() const { return step().scale; }

int SceneRenderer::detail_level() const { return step().detail; }

const QualityPreset& SceneRenderer::detail() const { return quality_preset(detail_level()); }

void SceneRenderer::make_targets(int width, int height) {
  release_targets();
  const QualityPreset& q = quality_preset(quality_);
  const int samples = caps_.software ? 0 : std::min(q.samples, caps_.max_samples);
  const float scale = view_scale();
  target_w_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  target_h_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
  // The picture ends in a texture, which a textured quad scales onto the window (a software
  // rasteriser's framebuffer blit costs several times that) or, at full size, copies pixel for pixel.
  // Off-screen at every size: the window has no depth buffer of its own.
  glGenTextures(1, &target_tex_);
  glBindTexture(GL_TEXTURE_2D, target_tex_);
  if (caps_.es || samples > 0)  // a multisampled picture resolves into the same format only
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target_w_, target_h_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  else  // the window's own layout: a software rasteriser copies and scales it on its fast path
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, target_w_, target_h_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  target_filter_ = target_w_ == width && target_h_ == height ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, target_filter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, target_filter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  auto storage = [&](GLuint rb, GLenum format) {
    gl::BindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
      gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, target_w_, target_h_);
    else
      gl::RenderbufferStorage(GL_RENDERBUFFER, format, target_w_, target_h_);
  };
  gl::GenFramebuffers(1, &scene_fbo_);
  gl::GenRenderbuffers(1, &depth_rb_);
  storage(depth_rb_, GL_DEPTH_COMPONENT24);
  gl::BindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
  if (samples > 0) {
    gl::GenRenderbuffers(1, &color_rb_);
    storage(color_rb_, GL_RGBA8);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
  } else {
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_tex_, 0);
  }
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
  bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok && samples > 0) {
    // Multisampled pixels are resolved into the texture at the same size first.
    gl::GenFramebuffers(1, &resolve_fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_tex_, 0);
    ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    std::fprintf(stderr, "busline: off-screen target %dx%d (%d samples) not available; drawing into the window, without depth\n",
                 target_w_, target_h_, samples);
    release_targets();
    target_w_ = width;
    target_h_ = height;
    return;
  }
  offscreen_ = true;
}

void SceneRenderer::prepare_present() {
  if (present_program_) return;
  present_program_ = gl::build_program(kWholePictureVertex, kPresentFragment, kAttributes, 1);
  gl::UseProgram(present_program_);
  gl::Uniform1i(gl::GetUniformLocation(present_program_, "u_tex"), 0);
}

void SceneRenderer::prepare_tint() {
  if (tint_program_) return;
  tint_program_ = gl::build_program(kTintVertex, kTintFragment, kAttributes, 1);
  tint_uniform_ = gl::GetUniformLocation(tint_program_, "u_tint");
}

void SceneRenderer::tint_view(glm::vec4 tint) {
  prepare_tint();
  gl::UseProgram(tint_program_);
  gl::Uniform4f(tint_uniform_, tint.r, tint.g, tint.b, tint.a);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl::draw_unit_square(corners_vbo_);
  glDisable(GL_BLEND);
  tinted_ = true;
}

void SceneRenderer::resolve() {
  if (!resolve_fbo_) return;
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, scene_fbo_);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
  gl::BlitFramebuffer(0, 0, target_w_, target_h_, 0, 0, target_w_, target_h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void SceneRenderer::present(int width, int height, GLuint picture) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  prepare_present();
  gl::UseProgram(present_program_);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture);
  // The edge pass reads its pictures with a linear filter; a picture of the window's size is copied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, target_filter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, target_filter_);
  gl::draw_unit_square(corners_vbo_);
}

void SceneRenderer::set_quality(int level, int width, int height, bool hidden) {
  level = std::clamp(level, 0, 2);
  if (level != quality_) {
    const DynamicScale::Step own = own_step(level);
    dynamic_.reset(own.scale, own.detail, own.shadows, own.edges);
    full_textures_ = false;
  }
  // A tier's full-size surfaces once its view is drawn larger than the middle tier's, and then for
  // good, so a view that steps up and down around it never paints them again.
  if (quality_preset(level).full_textures && step().scale > 0.76f) full_textures_ = true;
  textures_.set_painted_full(full_textures_);
  dynamic_.set_window_pixels(static_cast<double>(width) * static_cast<double>(height));
  if (level != quality_ || width != width_ || height != height_) {
    quality_ = level;
    width_ = width;
    height_ = height;
    targets_due_ = true;
  }
  const QualityPreset& d = detail();
  build_meshes(d.segments);
  // A software rasteriser takes up to 16 samples a pixel for anisotropic filtering, where a GPU's
  // cost is nil: trilinear there, as multisampling is off there. A tier with mipmaps keeps them at
  // a lower detail (the nearest level costs no more than none), so stepping back up reads nothing back.
  Filtering f = caps_.software && d.filtering == Filtering::anisotropic ? Filtering::trilinear : d.filtering;
  if (f == Filtering::bilinear && quality_preset(level).filtering != Filtering::bilinear) f = Filtering::mipmapped;
  textures_.set_filtering(f);
  // The off-screen picture waits for a frame that shows the view: none is drawn under a loading
  // panel, such as the first frame's.
  if (targets_due_ && !hidden) {
    make_targets(width, height);
    targets_due_ = false;
  }
}

void SceneRenderer::gather(engine::GameObject& o, const engine::Camera* lens) {
  if (!o.active_self() || o.destroyed()) return;
  const std::size_t first = renderers_.size();
  for (const auto& c : o.components()) {
    auto* cam = dynamic_cast<engine::Camera*>(c.get());
    if (cam) lens = cam;  // switched off too: what it carries is still its own
    if (!c->enabled()) continue;
    if (auto* r = dynamic_cast<engine::Renderer*>(c.get())) {
      renderers_.push_back(r);
    } else if (cam) {
      // Of several enabled cameras the highest depth draws; on a tie, the first one.
      if (!camera_ || cam->depth > camera_->depth) camera_ = cam;
    } else if (dynamic_cast<engine::RigidBody*>(c.get())) {
      vehicles_.push_back(&o);
    }
  }
  lens_of_.resize(renderers_.size(), nullptr);
  std::fill(lens_of_.begin() + static_cast<std::ptrdiff_t>(first), lens_of_.end(), lens);
  for (std::size_t i = 0; i < o.children().size(); ++i) gather(*o.children()[i], lens);
}

void SceneRenderer::draw_items(const Program& p, const std::vector<DrawItem>& items, const glm::mat4& view_proj,
                               bool opaque) {
  const std::vector<DrawBatcher::Run>& runs = batcher_.build(items, opaque);
  const Mesh* bound = nullptr;
  GLuint bound_tex = 0;
  bool mirrored = false;
  const glm::mat4 identity(1.0f);
  const glm::mat3 identity3(1.0f);
  auto attributes = [](GLintptr at) {
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(at));
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(at + 12));
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(at + 24));
  };
  glFrontFace(GL_CW);  // the view mirrors z, which turns counter-clockwise faces clockwise
  for (const DrawBatcher::Run& run : runs) {
    const DrawItem& d = *run.item;
    const bool flip = !run.batched && d.mirrored;  // a batch's mirrored faces are already turned
    if (flip != mirrored) {
      glFrontFace(flip ? GL_CCW : GL_CW);
      mirrored = flip;
    }
    const engine::Material& m = *d.material;
    const GLuint tex = textures_.get(m.texture);
    if (tex != bound_tex) {
      glBindTexture(GL_TEXTURE_2D, tex);
      bound_tex = tex;
    }
    if (run.batched) {
      gl::BindBuffer(GL_ARRAY_BUFFER, batcher_.vertex_buffer());
      gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batcher_.index_buffer());
      attributes(run.vertex_offset);
      bound = nullptr;
      gl::UniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(view_proj));
      gl::UniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(identity));
      gl::UniformMatrix3fv(p.normal, 1, GL_FALSE, glm::value_ptr(identity3));
      gl::Uniform4f(p.tiling_offset, 1.0f, 1.0f, 0.0f, 0.0f);
    } else {
      if (d.mesh != bound) {
        gl::BindBuffer(GL_ARRAY_BUFFER, d.mesh->vbo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.mesh->ibo);
        attributes(0);
        bound = d.mesh;
      }
      const glm::mat4 mvp = view_proj * d.model;
      const glm::mat3 normal = glm::inverseTranspose(glm::mat3(d.model));
      gl::UniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
      gl::UniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(d.model));
      gl::UniformMatrix3fv(p.normal, 1, GL_FALSE, glm::value_ptr(normal));
      const glm::vec2 tiling = d.tiling.x > 0.0f ? d.tiling : m.tiling;
      gl::Uniform4f(p.tiling_offset, tiling.x, tiling.y, d.offset.x, d.offset.y);
    }
    gl::Uniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    gl::Uniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
    gl::Uniform1f(p.alpha, m.color.a);
    if (run.batched)
      glDrawElements(GL_TRIANGLES, run.index_count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(run.index_offset));
    else
      glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_SHORT, nullptr);
  }
  glFrontFace(GL_CW);
}

bool SceneRenderer::add_model(engine::Renderer& r, const glm::mat4& world, const Frustum& frustum) {
  glm::vec3 centre;
  float radius = 0.0f;
  ModelMeshes::bounds(*r.model.model, centre, radius);
  const glm::mat4 placed = world * glm::scale(glm::mat4(1.0f), r.size);
  const glm::vec3 world_centre(placed * glm::vec4(centre, 1.0f));
  const float grow = std::max({glm::length(glm::vec3(placed[0])), glm::length(glm::vec3(placed[1])),
                               glm::length(glm::vec3(placed[2]))});
  const bool seen = frustum.sees(world_centre, radius * grow);
  const bool casts = shadowing_ && shadow_.sees(world_centre, radius * grow);
  if (!seen) ++stats_.culled;
  if (!seen && !casts) return true;
  const glm::vec3 to = world_centre - eye_;
  const float distance2 = glm::dot(to, to), r2 = radius * grow * radius * grow;
  // Small on screen, a model draws its stand-in for the distance if it has one (a wheel without
  // its spokes): the same outline for a fraction of the triangles, which a software rasteriser
  // keeps in memory until the frame is drawn. Not a posed figure: its stand-in would not move.
  const std::shared_ptr<const engine::Model>* far = nullptr;
  if (!r.animator() && r2 < distance2 && radius * grow * pixel_scale_ < kFarModelPixels * std::sqrt(distance2))
    far = far_model(r.model);
  for (const ModelMeshes::Part& part : models_.parts(r, far)) {
    const glm::mat4 model = placed * part.model;
    if (casts && part.material->color.a >= 0.999f) shadow_.add(model, part.mesh, glm::determinant(glm::mat3(model)) < 0.0f);
    if (!seen) continue;
    const DrawItem item{model, part.mesh, part.material, r.texture_offset, distance2,
                        glm::determinant(glm::mat3(model)) < 0.0f, r2 > distance2};
    (part.material->color.a < 0.999f ? transparent_ : opaque_).push_back(item);
  }
  return true;
}

const std::shared_ptr<const engine::Model>* SceneRenderer::far_model(const engine::ModelRef& ref) {
  auto it = far_models_.find(ref.model.get());
  if (it == far_models_.end()) {
    std::shared_ptr<const engine::Model> far;
    const std::string name = ref.name + "_far";
    // Most models have none: asked once each.
    if (engine::ModelLibrary::instance().has(name)) {
      try {
        far = engine::ModelLibrary::instance().get(name);
      } catch (const engine::ModelError& e) {
        std::fprintf(stderr, "busline: %s; \"%s\" drawn in full at every distance\n", e.what(), ref.name.c_str());
      }
    }
    it = far_models_.emplace(ref.model.get(), std::move(far)).first;
  }
  return it->second ? &it->second : nullptr;
}

bool SceneRenderer::lens_veil(const DrawItem& d, const glm::mat4& view_proj, glm::vec2 fog) {
  const engine::Material& m = *d.material;
  if (d.mesh != &box_ || !m.unlit || !m.texture.empty()) return false;
  // Every corner of the view must look through the same face of the box, beyond the near plane and
  // short of the fog: then every pixel does, through one layer of one colour.
  const glm::mat4 to_local = glm::inverse(d.model);
  const glm::mat4 from_clip = glm::inverse(view_proj);
  const glm::vec3 eye(to_local * glm::vec4(eye_, 1.0f));
  int face_axis = -1;
  float face_side = 0.0f;
  for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
    const glm::vec4 far_h = from_clip * glm::vec4(corner, 1.0f, 1.0f);
    const glm::vec3 far_point = glm::vec3(far_h) / far_h.w;
    const glm::vec3 dir = glm::vec3(to_local * glm::vec4(far_point, 1.0f)) - eye;
    float enter = -1e30f, leave = 1e30f;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      if (std::abs(dir[a]) < 1e-12f) {
        if (std::abs(eye[a]) > 0.5f) return false;
        continue;
      }
      const float t1 = (-0.5f - eye[a]) / dir[a], t2 = (0.5f - eye[a]) / dir[a];
      if (std::min(t1, t2) > enter) {
        enter = std::min(t1, t2);
        axis = a;
      }
      leave = std::min(leave, std::max(t1, t2));
    }
    if (axis < 0 || enter <= 0.0f || enter > leave || enter > 1.0f) return false;
    const float side = dir[axis] > 0.0f ? -1.0f : 1.0f;
    if (face_axis >= 0 && (axis != face_axis || side != face_side)) return false;
    face_axis = axis;
    face_side = side;
    const glm::vec3 hit = eye_ + enter * (far_point - eye_);
    if (-(view_ * glm::vec4(hit, 1.0f)).z <= near_ || glm::distance(hit, eye_) > fog.x) return false;
  }
  glm::vec3 normal(0.0f), point(0.0f);
  normal[face_axis] = face_side;
  point[face_axis] = 0.5f * face_side;
  // Beyond the face is away from the eye: against its outward normal.
  const glm::vec3 beyond = -glm::normalize(glm::inverseTranspose(glm::mat3(d.model)) * normal);
  const glm::vec3 at(d.model * glm::vec4(point, 1.0f));
  veil_ = glm::vec4(glm::vec3(m.color) * m.color.a, 1.0f - m.color.a);
  veil_plane_ = glm::vec4(beyond, glm::dot(beyond, at));
  return true;
}

bool SceneRenderer::face_eye(glm::mat4& model, float pixels) const {
  const float a = glm::length(glm::vec3(model[0])), b = glm::length(glm::vec3(model[1])), c = glm::length(glm::vec3(model[2]));
  if (std::max({a, b, c}) > 1.01f * std::min({a, b, c})) return face_eye_drawn_out(model, pixels);
  if (pixels >= kCoarseUpTo[0]) return false;
  const float r = (a + b + c) / 6.0f;
  const glm::vec3 centre(model[3]);
  const float d = glm::distance(eye_, centre);
  if (d <= r * 1.01f) return false;
  // The outline is where the cone from the eye touches the sphere: a circle r sqrt(1 - r²/d²)
  // across, r²/d nearer than the centre.
  const glm::vec3 z = (eye_ - centre) / d;
  const glm::vec3 up = std::abs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 x = glm::normalize(glm::cross(up, z)), y = glm::cross(z, x);
  const float across = 2.0f * r * std::sqrt(1.0f - (r * r) / (d * d));
  model = glm::mat4(glm::vec4(x * across, 0.0f), glm::vec4(y * across, 0.0f), glm::vec4(z, 0.0f),
                    glm::vec4(centre + z * (r * r / d), 1.0f));
  return true;
}

bool SceneRenderer::face_eye_drawn_out(glm::mat4& model, float pixels) const {
  // Round about its longest axis: the other two as long as each other.
  glm::vec3 axes[3] = {glm::vec3(model[0]), glm::vec3(model[1]), glm::vec3(model[2])};
  float len[3] = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
  const int k = static_cast<int>(std::max_element(len, len + 3) - len);
  const float s1 = len[(k + 1) % 3], s2 = len[(k + 2) % 3];
  if (std::max(s1, s2) > 1.01f * std::min(s1, s2) || !(s1 > 0.0f)) return false;
  const float r = (s1 + s2) / 4.0f, l = len[k] / 2.0f;
  // `pixels` goes by the longest axis; the round it would otherwise be is its width's.
  if (pixels * r / l >= kCoarseUpTo[0]) return false;
  const glm::vec3 centre(model[3]);
  const float d = glm::distance(eye_, centre);
  if (d <= l * 1.01f) return false;
  // Seen from afar, its outline is an ellipse: as wide as it is, and as long as its long axis
  // shows across the view, at least as long as it is wide.
  const glm::vec3 z = (eye_ - centre) / d;
  const glm::vec3 u = axes[k] / len[k];
  glm::vec3 along = u - z * glm::dot(u, z);
  const float shows = glm::length(along);
  if (shows > 1e-4f) {
    along /= shows;
  } else {
    const glm::vec3 up = std::abs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    along = glm::cross(z, glm::normalize(glm::cross(up, z)));
  }
  const glm::vec3 x = glm::cross(along, z);
  const float length = 2.0f * std::sqrt(r * r + (l * l - r * r) * shows * shows);
  model = glm::mat4(glm::vec4(x * (2.0f * r), 0.0f), glm::vec4(along * length, 0.0f), glm::vec4(z, 0.0f),
                    glm::vec4(centre, 1.0f));
  return true;
}

void SceneRenderer::gather_all(const engine::Scene* scene) {
  renderers_.clear();
  lens_of_.clear();
  vehicles_.clear();
  camera_ = nullptr;
  if (scene)
    for (engine::GameObject* root : scene->roots()) gather(*root);
}

void SceneRenderer::remember(const engine::Scene* scene) {
  gather_all(scene);
  previous_.clear();
  for (engine::Renderer* r : renderers_) previous_.push_back({r->object().id(), r->object().world_matrix()});
  for (engine::GameObject* v : vehicles_) previous_.push_back({v->id(), v->world_matrix()});
  std::sort(previous_.begin(), previous_.end(), [](const Pose& a, const Pose& b) { return a.id < b.id; });
  previous_camera_ = {0, glm::mat4(1.0f)};
  if (camera_) {
    const engine::GameObject& o = camera_->object();
    previous_camera_ = {o.id(), glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation())};
  }
}

glm::mat4 SceneRenderer::blended(engine::ObjectId id, const glm::mat4& now, float blend) const {
  if (blend >= 1.0f) return now;
  auto it = std::lower_bound(previous_.begin(), previous_.end(), id, [](const Pose& p, engine::ObjectId k) { return p.id < k; });
  if (it == previous_.end() || it->id != id) return now;  // new since the last step
  // A jump of more than a few metres in one step is a teleport: shown where it landed.
  if (glm::length(glm::vec3(now[3]) - glm::vec3(it->world[3])) > 5.0f) return now;
  // Blending matrices shrinks what turns far in one step (a spinning wheel): those are shown as
  // they are now, where the eye cannot follow anyway.
  for (int axis = 0; axis < 3; ++axis) {
    const glm::vec3 a(it->world[axis]), b(now[axis]);
    const float la = glm::length(a), lb = glm::length(b);
    if (la > 0.0f && lb > 0.0f && glm::dot(a, b) < 0.94f * la * lb) return now;
  }
  return it->world + (now - it->world) * blend;
}

void SceneRenderer::follow_camera(float blend) {
  if (!camera_) return;
  const engine::GameObject& o = camera_->object();
  glm::vec3 position = o.position();
  glm::quat rotation = o.rotation();
  if (blend < 1.0f && previous_camera_.id == o.id()) {
    const glm::vec3 before(previous_camera_.world[3]);
    if (glm::length(position - before) <= 5.0f) {
      position = glm::mix(before, position, blend);
      rotation = glm::slerp(glm::quat_cast(glm::mat3(previous_camera_.world)), rotation, blend);
    }
  }
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  // The camera looks along its local +z with +x to the right: flipping z turns that into GL's view.
  view_ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
  eye_ = position;
  near_ = std::max(camera_->near_clip, 0.01f);
  far_ = std::max(camera_->far_clip, near_ + 0.1f);
  fov_ = std::clamp(camera_->fov, 1.0f, 179.0f);
  have_view_ = true;
  stats_.camera = true;
}

SceneRenderer::ViewFrame SceneRenderer::view_frame(const engine::Scene* scene) {
  ViewFrame f;
  const engine::Material* sky = nullptr;
  if (scene)
    if (auto it = scene->materials.find(scene->sky); it != scene->materials.end()) sky = &it->second;
  f.zenith = sky ? glm::vec3(sky->color) : kDefaultSky;
  // A sky that names no horizon fades to a pale haze there.
  f.horizon = sky && sky->horizon.a > 0 ? glm::vec3(sky->horizon) : glm::mix(f.zenith, glm::vec3(0.93f, 0.94f, 0.96f), 0.45f);
  // A place's own fog where it has one (snowfall is thick, a desert clear), else the far clip's.
  // It is thick by the far clip at the latest, and starts well short of it, so a short view's
  // end is a haze and not a cut.
  f.fog = {far_ * 0.55f, far_};
  if (scene && scene->fog.y > 0) {
    const float end = std::min(scene->fog.y, far_);
    f.fog = {std::min(scene->fog.x, end * 0.6f), end};
  }
  f.look = sky_look(f.zenith, f.horizon);
  f.ambient = glm::max(scene ? glm::vec3(scene->ambient) : glm::vec3(0.6f), f.look.least_ambient);
  proj_ = glm::perspective(glm::radians(fov_), static_cast<float>(target_w_) / static_cast<float>(target_h_), near_, far_);
  f.view_proj = proj_ * view_;
  return f;
}

void SceneRenderer::collect(ViewFrame& f, float blend) {
  const Frustum frustum(f.view_proj);
  const glm::vec3 forward = -glm::vec3(view_[0][2], view_[1][2], view_[2][2]);
  shadowing_ = step().shadows && f.look.sun && shadow_.begin(eye_, forward, f.look.light_dir);
  opaque_.clear();
  transparent_.clear();
  // Pixels on screen of a unit length at unit distance.
  pixel_scale_ = static_cast<float>(target_h_) * 0.5f / std::tan(glm::radians(fov_) * 0.5f);
  for (std::size_t i = 0; i < renderers_.size(); ++i) {
    engine::Renderer* r = renderers_[i];
    if (!r->is_live()) continue;
    // What a camera carries (snow on its lens, an evening veil) is seen through that camera only:
    // from a staged scene's camera it would hang in the air.
    if (lens_of_[i] && lens_of_[i] != camera_) continue;
    if (r->model.model) {
      add_model(*r, blended(r->object().id(), r->object().world_matrix(), blend), frustum);
      continue;
    }
    Shape shape = Shape::box;
    if (!shape_from_name(r->shape, shape) && warned_shapes_.insert(r->shape).second)
      std::fprintf(stderr, "busline: unknown shape \"%s\" on %s; drawn as a box\n", r->shape.c_str(),
                   r->object().path().c_str());
    glm::vec3 size = r->size;
    float capsule_height = 1.0f;
    if (shape == Shape::capsule) {
      const float d = std::max(std::max(size.x, size.z), 1e-4f);
      capsule_height = std::clamp(size.y / d, 1.0f, 16.0f);
      capsule_height = static_cast<float>(std::lround(capsule_height * 4.0f)) / 4.0f;
    }
    const glm::mat4 world = blended(r->object().id(), r->object().world_matrix(), blend);
    glm::mat4 model = world * glm::scale(glm::mat4(1.0f), shape == Shape::capsule ? size / glm::vec3(1.0f, capsule_height, 1.0f) : size);
    const glm::vec3 centre(world[3]);
    const float grow = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                                 glm::length(glm::vec3(world[2]))});
    const float radius = 0.5f * glm::length(shape == Shape::plane ? glm::vec3(size.x, 0.0f, size.z) : size) * grow;
    const glm::vec3 to = centre - eye_;
    const float distance2 = glm::dot(to, to);
    const float pixels = radius * radius < distance2 ? radius * pixel_scale_ / std::sqrt(distance2) : 1e9f;
    if (shadowing_ && shape != Shape::plane && ShadowMap::stands(model) && shadow_.sees(centre, radius) &&
        r->material_in_use().color.a >= 0.999f)
      shadow_.add(model, mesh_for(shape, capsule_height, pixels), glm::determinant(glm::mat3(model)) < 0.0f);
    if (!frustum.sees(centre, radius)) {
      ++stats_.culled;
      continue;
    }
    const engine::Material& m = r->material_in_use();
    const Mesh* mesh = mesh_for(shape, capsule_height, pixels);
    if (shape == Shape::sphere && m.unlit && m.texture.empty() && face_eye(model, pixels))
      mesh = &disc_;
    const bool backdrop = radius * radius > distance2;
    // Opaque backdrops go smaller first, not nearer centre first: what lies on another (a road on
    // the ground, the ground on the wide land around it) then hides it before it is shaded.
    const float order2 = backdrop && m.color.a >= 0.999f ? radius * radius : distance2;
    DrawItem item{model, mesh, &m, r->texture_offset, order2, glm::determinant(glm::mat3(model)) < 0.0f, backdrop,
                  false, r->texture_tiling};
    (m.color.a < 0.999f ? transparent_ : opaque_).push_back(item);
  }
  if (!shadowing_)
    for (engine::GameObject* v : vehicles_)
      blobs_.add(*v, blended(v->id(), v->world_matrix(), blend), f.look.blob, eye_, f.fog, frustum, &plane_, transparent_);
  // One veil over the lens is laid on by the shaders: blended as a box, it would shade every pixel again.
  veil_ = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  veil_plane_ = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  f.veiled = false;
  for (auto it = transparent_.begin(); it != transparent_.end(); ++it)
    if (lens_veil(*it, f.view_proj, f.fog)) {
      transparent_.erase(it);
      f.veiled = true;
      break;
    }
  order_for_drawing(opaque_, transparent_);
}

void SceneRenderer::shadow_pass(GLuint target, int w, int h) {
  if (!shadowing_) return;
  shadow_.render();
  gl::BindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
}

SceneRenderer::Program& SceneRenderer::world_program(bool veiled) {
  const bool per_pixel = detail().per_pixel_light;
  Program& p = world_[(shadowing_ ? 2 : per_pixel ? 1 : 0) * 2 + (veiled ? 1 : 0)];
  if (!p.id) p = make_world_program(per_pixel, shadowing_, veiled);
  return p;
}

void SceneRenderer::use_world(const Program& p) {
  gl::UseProgram(p.id);
  for (GLuint a = 0; a < 3; ++a) gl::EnableVertexAttribArray(a);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

void SceneRenderer::set_world_uniforms(const Program& p, const ViewFrame& f) {
  const SkyLook& look = f.look;
  gl::Uniform3f(p.light_dir, look.light_dir.x, look.light_dir.y, look.light_dir.z);
  gl::Uniform3f(p.light_color, look.light_color.r, look.light_color.g, look.light_color.b);
  gl::Uniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
  gl::Uniform3f(p.fog_color, f.horizon.r, f.horizon.g, f.horizon.b);
  const float fog_span = std::max(f.fog.y, f.fog.x + 1.0f) - f.fog.x;
  gl::Uniform2f(p.fog, 1.0f / fog_span, -f.fog.x / fog_span);
  gl::Uniform3f(p.eye, eye_.x, eye_.y, eye_.z);
  gl::Uniform1f(p.glow, look.glow);
  if (f.veiled) {
    gl::Uniform4f(p.veil, veil_.x, veil_.y, veil_.z, veil_.w);
    gl::Uniform4f(p.veil_plane, veil_plane_.x, veil_plane_.y, veil_plane_.z, veil_plane_.w);
  }
  gl::Uniform1i(p.tex, 0);
  if (shadowing_) shadow_.bind(p.light_vp, p.shadow);
  gl::ActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::opaque_pass(const Program& p, const ViewFrame& f) { draw_items(p, opaque_, f.view_proj, true); }

void SceneRenderer::backdrop_pass(const engine::Scene* scene, const ViewFrame& f) {
  const glm::vec4 veil = f.veiled ? veil_ : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  if (scene && Backdrop::known(scene->backdrop)) {
    // The far land is lit as the ground is, from above.
    const glm::vec3 land =
        f.ambient * 1.25f * (0.45f + 0.65f * std::max(0.0f, -f.look.light_dir.y) * f.look.light_color);
    backdrop_.draw(scene->backdrop, proj_, glm::mat4(glm::mat3(view_)), land, f.horizon, veil);
  }
  // The sky after the opaque things, so it is shaded only where they left the far plane showing.
  // Any radius inside the clip range will do: the dome is put on the far plane.
  sky_.draw(proj_, glm::mat4(glm::mat3(view_)), std::sqrt(near_ * far_), f.zenith, f.horizon, f.look, sphere_, f.veiled,
            veil_);
}

void SceneRenderer::see_through_pass(const Program& p, const ViewFrame& f) {
  if (!transparent_.empty()) {
    use_world(p);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_items(p, transparent_, f.view_proj, false);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  for (GLuint a = 1; a < 3; ++a) gl::DisableVertexAttribArray(a);
}

bool SceneRenderer::smooth_edges() const { return step().edges && !resolve_fbo_; }

float SceneRenderer::sharpening() const {
  return step().edges ? EdgePass::sharpness(view_scale(), quality_preset(quality_).render_scale) : 0.0f;
}

void SceneRenderer::present_pass(bool tint_here, glm::vec4 tint, bool offscreen, int width, int height) {
  if (tint_here) tint_view(tint);
  if (offscreen) {
    resolve();
    GLuint picture = target_tex_;
    const bool smooth = smooth_edges();
    const float sharpen = sharpening();
    if (smooth || sharpen > 0.0f)
      if (const GLuint filtered = edges_.apply(target_tex_, target_w_, target_h_, smooth, sharpen, corners_vbo_))
        picture = filtered;
    present(width, height, picture);
  }
  glViewport(0, 0, width, height);
}

void SceneRenderer::draw(const engine::Scene* scene, int width, int height, int quality, float blend, bool hidden,
                         glm::vec4 tint, const std::function<void()>& before_draws) {
  tinted_ = false;
  stats_ = {};
  set_quality(quality, width, height, hidden);
  gather_all(scene);
  follow_camera(blend);

  drew_view_ = !hidden;
  if (hidden) return;  // the UI paints every pixel
  // Without a view there is only black, straight into the window.
  const bool offscreen = offscreen_ && have_view_;
  // The tint only on a picture smaller than the window and single-sampled: else the UI's pass costs
  // no more.
  const bool tint_here = offscreen && tint.a > 0.0f && !resolve_fbo_ && target_w_ * target_h_ < width * height;
  const GLuint target = offscreen ? scene_fbo_ : 0;
  const int w = offscreen ? target_w_ : width, h = offscreen ? target_h_ : height;
  if (offscreen) gl::BindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (!have_view_) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    present_pass(tint_here, tint, offscreen, width, height);
    return;
  }
  ViewFrame f = view_frame(scene);
  collect(f, blend);
  shadow_pass(target, w, h);
  // Cleared only now, after the shadow pass: a software rasteriser would otherwise draw the clear
  // alone when the pass switches targets.
  glClearColor(f.horizon.r, f.horizon.g, f.horizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Program& p = world_program(f.veiled);
  use_world(p);
  set_world_uniforms(p, f);
  glDisable(GL_BLEND);
  // Every program this frame draws with, the UI's too, is built before its first draw, and only
  // then is the compiler let go: building one later makes Mesa load its built-in functions (some
  // 6 MB) again, on top of a frame's worth of draws.
  sky_.prepare(f.look.time, f.veiled);
  if (scene && Backdrop::known(scene->backdrop)) backdrop_.prepare();
  if (offscreen) prepare_present();
  if (offscreen && (smooth_edges() || sharpening() > 0.0f)) edges_.prepare();
  if (tint_here) prepare_tint();
  tinted_ = tint_here;
  if (before_draws) before_draws();
  gl::UseProgram(p.id);
  gl::release_compiler();

  opaque_pass(p, f);
  backdrop_pass(scene, f);
  see_through_pass(p, f);
  stats_.drawn = static_cast<int>(opaque_.size() + transparent_.size()) + (f.veiled ? 1 : 0);
  models_.end_frame();
  present_pass(tint_here, tint, offscreen, width, height);
}

}  // namespace window
