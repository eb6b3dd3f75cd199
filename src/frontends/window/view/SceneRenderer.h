// The 3D view: the scene's deepest enabled camera, every live Renderer as a lit, textured,
// fogged primitive, and a sky dome in the sky material's colour. Quality presets set the render
// scale, multisampling (else the edge pass smooths), lighting detail, texture filtering and how
// round the round shapes are. A frame runs its passes in order: the shadow map, the opaque things,
// the far land and the sky behind them, the see-through things, and the present onto the window.
#pragma once
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontends/window/gl/Gl.h"
#include "engine/scene/Refs.h"
#include "frontends/window/view/DrawBatcher.h"
#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/view/DynamicScale.h"
#include "frontends/window/view/Meshes.h"
#include "frontends/window/gl/TextureCache.h"
#include "frontends/window/view/ModelMeshes.h"
#include "frontends/window/view/BlobShadows.h"
#include "frontends/window/view/ShadowMap.h"
#include "frontends/window/view/Backdrop.h"
#include "frontends/window/view/EdgePass.h"
#include "frontends/window/view/SkyDome.h"
#include "frontends/window/view/SkyLook.h"

namespace engine {
class Scene;
class GameObject;
class Renderer;
class Camera;
class Model;
struct Material;
struct ModelRef;
}  // namespace engine

namespace window {

struct QualityPreset {
  float render_scale;  // of the window's pixels
  int samples;         // multisampling, 0 for none
  bool per_pixel_light;
  int segments;  // sides of cylinders, spheres and capsules
  Filtering filtering;
  bool full_textures;  // the painted surfaces at full size, else from their first smaller level
};
const QualityPreset& quality_preset(int level);

struct RenderStats {
  int drawn = 0;
  int culled = 0;
  bool camera = false;  // a live camera drew this frame
};

class SceneRenderer {
 public:
  SceneRenderer(const gl::Caps& caps, TextureCache& textures);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Keeps where every renderer and the camera are, before the last engine step of a frame, so
  // the frame can be drawn between that step and the one before.
  void remember(const engine::Scene* scene);
  // Draws into the window's framebuffer (width x height pixels) and leaves it bound. `blend` runs
  // from 0 (as remembered) to 1 (as the scene is now). `hidden`: the UI covers the whole window this
  // frame, so nothing is drawn (the camera is still followed). `tint`: a colour laid over the view at
  // its alpha (see view_tint) before it is scaled onto the window; tinted() says whether it was, else
  // the UI draws it. `before_draws` runs once the view has built its programs, before its first draw
  // (and tinted() is known by then), where the UI builds its own: the compiler is let go only after.
  void draw(const engine::Scene* scene, int width, int height, int quality, float blend, bool hidden = false,
            glm::vec4 tint = glm::vec4(0.0f), const std::function<void()>& before_draws = nullptr);
  bool tinted() const { return tinted_; }
  const RenderStats& stats() const { return stats_; }

  // Whether the view gives up pixels, then the sun's shadows, to hold the frame's budget (see
  // DynamicScale); off, each tier draws exactly its preset (screenshots, tests).
  void set_adaptive(bool on);
  // The cost of the frame just presented, in milliseconds, if it drew the view.
  void frame_cost(double ms);
  // The view's size as a fraction of the window's, as drawn now.
  float view_scale() const;
  // Whose tier's light, round shapes and filtering the view draws with now.
  int detail_level() const;
  bool shadows_dropped() const { return adaptive_ && dynamic_.shadows_dropped(); }
  bool view_settled() const { return !adaptive_ || dynamic_.settled(); }

 private:
  using Mesh = GpuMesh;
  struct Program {
    GLuint id = 0;
    GLint mvp, model, normal, tiling_offset, color, unlit, alpha, light_dir, light_color, ambient, fog_color, fog, eye, tex;
    GLint light_vp = -1, shadow = -1;  // with the sun's shadows only
    GLint veil = -1, veil_plane = -1;
    GLint glow = -1;
  };

  static Mesh upload(MeshData data);  // kept as the mesh's CPU copy
  static void release(Mesh& m);
  void build_meshes(int segments);
  // `pixels`: the thing's radius on screen; a small sphere takes a coarser mesh.
  const Mesh* mesh_for(Shape shape, float capsule_height, float pixels = 1e9f);
  void set_quality(int level, int width, int height, bool hidden);
  // What the view draws now: the dynamic scale's step, or the tier's own when it is off.
  DynamicScale::Step step() const;
  const QualityPreset& detail() const;
  void release_targets();
  void prepare_present();  // builds the program that puts the off-screen picture on the window
  void make_targets(int width, int height);
  // Resolves a multisampled picture into the target texture.
  void resolve();
  // Puts `picture` (the target's size) on the window.
  void present(int width, int height, GLuint picture);
  // Whether the picture goes through the edge pass this frame: smoothing where it has no
  // multisampling, sharpening where it is drawn smaller than the tier's own.
  bool smooth_edges() const;
  float sharpening() const;
  void prepare_tint();
  void tint_view(glm::vec4 tint);
  Program make_world_program(bool per_pixel, bool shadows, bool veil);

  // What a frame of the view is lit, fogged and seen with, worked out once from the scene, its sky
  // and the camera.
  struct ViewFrame {
    glm::vec3 zenith, horizon;  // the sky's colours; the horizon's is the fog's too
    glm::vec2 fog;              // where the fog starts and where it is thick
    SkyLook look;
    glm::vec3 ambient;
    glm::mat4 view_proj;
    bool veiled = false;  // a veil over the lens, laid on by the shaders (see lens_veil)
  };
  ViewFrame view_frame(const engine::Scene* scene);
  // Where the camera is this frame, between its last two steps by `blend`.
  void follow_camera(float blend);
  // Fills the draw lists, the shadow map's casters and the soft patches, finds the lens veil and
  // puts the lists in drawing order.
  void collect(ViewFrame& f, float blend);
  // The passes of a frame, in the order they run. `target`: the framebuffer the view draws into.
  void shadow_pass(GLuint target, int w, int h);
  Program& world_program(bool veiled);
  void use_world(const Program& p);
  void set_world_uniforms(const Program& p, const ViewFrame& f);
  void opaque_pass(const Program& p, const ViewFrame& f);
  void backdrop_pass(const engine::Scene* scene, const ViewFrame& f);  // the far land and the sky
  void see_through_pass(const Program& p, const ViewFrame& f);
  void present_pass(bool tint_here, glm::vec4 tint, bool offscreen, int width, int height);
  // `opaque`: the items may be drawn in another order (the depth test sorts them out).
  void draw_items(const Program& p, const std::vector<DrawItem>& items, const glm::mat4& view_proj, bool opaque);
  // `lens`: the camera nearest above `o`, whose lens what `o` carries is on.
  void gather(engine::GameObject& o, const engine::Camera* lens = nullptr);
  // What the scene draws and its camera, found afresh.
  void gather_all(const engine::Scene* scene);
  // Adds a model renderer's parts to the draw lists; false when it names no model.
  bool add_model(engine::Renderer& r, const glm::mat4& world, const Frustum& frustum);
  // NAME_far, the model's stand-in for the distance, or null if it has none.
  const std::shared_ptr<const engine::Model>* far_model(const engine::ModelRef& ref);
  // Whether a see-through item is a plain veil over the whole view (snow on the lens), which the
  // shaders then lay on (veil_, veil_plane_) instead of a blended pass over every pixel.
  bool lens_veil(const DrawItem& d, const glm::mat4& view_proj, glm::vec2 fog);
  // Turns a round sphere's model into that of the flat round of its outline, facing the eye, where
  // that is round enough at `pixels` (its radius on screen); false (and unchanged) if not. A sphere
  // drawn out along one axis (a falling flake's streak) takes the flat ellipse of its outline.
  bool face_eye(glm::mat4& model, float pixels) const;
  bool face_eye_drawn_out(glm::mat4& model, float pixels) const;

  const gl::Caps& caps_;
  TextureCache& textures_;
  ModelMeshes models_;
  // Lit per vertex, per pixel, per pixel with the sun's shadows; each without and with a lens veil.
  Program world_[6];
  SkyDome sky_;
  Backdrop backdrop_;
  BlobShadows blobs_;
  DrawBatcher batcher_;
  ShadowMap shadow_{caps_};
  bool shadowing_ = false;  // this frame draws the sun's shadow map
  glm::vec4 veil_{0.0f, 0.0f, 0.0f, 1.0f}, veil_plane_{0.0f, 0.0f, 0.0f, 1.0f};

  Mesh box_, plane_, cylinder_, sphere_;
  Mesh disc_;  // a flat round facing +z, for small plain unlit spheres
  // Coarser spheres for the small ones on screen (a far tree's crown), where they look the same:
  // spheres were most of a level's triangles, and the software rasteriser holds every triangle of a
  // frame in memory.
  Mesh coarse_spheres_[2];
  std::map<int, Mesh> capsules_;  // by height in quarter diameters
  int segments_ = 0;

  int quality_ = -1;
  int width_ = 0, height_ = 0;
  int target_w_ = 0, target_h_ = 0;
  GLuint scene_fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;  // color_rb_ only when multisampled
  GLuint resolve_fbo_ = 0;
  GLuint target_tex_ = 0;  // the off-screen picture, scaled onto the window
  GLint target_filter_ = GL_LINEAR;  // the picture's filter onto the window: GL_NEAREST at its size
  EdgePass edges_{caps_.es};
  GLuint present_program_ = 0, corners_vbo_ = 0;
  GLuint tint_program_ = 0;
  GLint tint_uniform_ = -1;
  bool tinted_ = false;
  bool offscreen_ = false;
  bool targets_due_ = false;  // the quality or the size changed since the targets were made
  bool adaptive_ = false;
  DynamicScale dynamic_;
  bool drew_view_ = false;  // the last draw() drew the view (a hidden one's cost says nothing)
  bool full_textures_ = false;  // the painted surfaces at full size (see set_quality)

  // The last camera's view, drawn again when no camera is live.
  bool have_view_ = false;
  glm::mat4 view_{1.0f}, proj_{1.0f};
  glm::vec3 eye_{0.0f};
  float far_ = 1000.0f;

  float fov_ = 60.0f, near_ = 0.3f;
  float pixel_scale_ = 1.0f;  // pixels on screen of a unit length at unit distance, this frame
  std::unordered_map<const engine::Model*, std::shared_ptr<const engine::Model>> far_models_;
  std::set<std::string> warned_shapes_;  // each unknown shape is told once

  // Filled by gather() each frame; the vectors keep their capacity, so a steady frame allocates nothing.
  std::vector<engine::Renderer*> renderers_;
  std::vector<const engine::Camera*> lens_of_;  // for each of renderers_, the camera it is carried by, or null
  engine::Camera* camera_ = nullptr;
  std::vector<engine::GameObject*> vehicles_;  // objects with a rigid body: the patch under each
  std::vector<DrawItem> opaque_, transparent_;

  struct Pose {
    engine::ObjectId id;
    glm::mat4 world;
  };
  std::vector<Pose> previous_;  // sorted by id
  Pose previous_camera_{0, glm::mat4(1.0f)};
  glm::mat4 blended(engine::ObjectId id, const glm::mat4& now, float blend) const;
  RenderStats stats_;
};

}  // namespace window
