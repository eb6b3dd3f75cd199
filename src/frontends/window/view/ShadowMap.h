// The sun's shadow map at the high tier: one depth pass from the sun over a box fitted to the view
// near the bus, drawn from the things that stand up (vehicles, people, buildings, trees; not the
// ground, roads or pavements), and read back by the world shader with a small filter.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/gl/Gl.h"
#include "frontends/window/view/ShadowBox.h"

namespace window {

class ShadowMap {
 public:
  explicit ShadowMap(const gl::Caps& caps) : caps_(caps) {}
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // GLSL for a world shader's fragments built with SHADOWS defined: the map's sampler and
  // `float sunlit(vec3 s)`, s being the point in the map (0..1, made from `u_light_vp` per vertex),
  // 0 in full shadow, 1 in the sun (and outside the box).
  static const char* receiver_source();
  // Whether a unit primitive shaped by `model` stands up enough to cast: a flat slab (a ground,
  // a road, a roof) does not.
  static bool stands(const glm::mat4& model);

  // Starts a frame's map over the view from `eye` looking along `forward`. False when the driver
  // cannot make one, and then for good.
  bool begin(glm::vec3 eye, glm::vec3 forward, glm::vec3 light_dir);
  // Whether a ball is in the box, so what is there may cast into the view.
  bool sees(glm::vec3 centre, float radius) const { return frustum_.sees(centre, radius); }
  void add(const glm::mat4& model, const GpuMesh* mesh, bool mirrored);
  // Draws the casters into the map and leaves the map's framebuffer bound: the caller binds its own
  // target and viewport again.
  void render();
  // Sets a receiving program's uniforms (the program in use) and binds the map on texture unit 1,
  // leaving unit 0 active.
  void bind(GLint light_vp_uniform, GLint map_uniform) const;
  int casters() const { return static_cast<int>(casters_.size()); }

 private:
  bool make();

  struct Caster {
    glm::mat4 model;
    const GpuMesh* mesh;
    bool mirrored;
  };
  const gl::Caps& caps_;
  ShadowBox box_;
  bool failed_ = false;
  GLuint fbo_ = 0, depth_ = 0, program_ = 0;
  GLint mvp_ = -1;
  glm::mat4 light_vp_{1.0f};
  Frustum frustum_{glm::mat4(1.0f)};
  std::vector<Caster> casters_;
};

}  // namespace window
