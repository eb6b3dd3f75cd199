// The sky dome: a gradient from the horizon up to the zenith, and by the time of day a sun disc
// with its glow, a low orange sun, or a moon among stars; grey and bare under snow clouds.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/gl/Gl.h"
#include "frontends/window/view/SkyLook.h"

namespace window {

class SkyDome {
 public:
  SkyDome() = default;
  ~SkyDome();
  SkyDome(const SkyDome&) = delete;
  SkyDome& operator=(const SkyDome&) = delete;

  // Draws `sphere` (a unit sphere's positions at 32-byte strides) around the eye on the far plane,
  // where nothing opaque has been drawn. `view_rotation` is the view without its translation.
  // `veiled`: a veil over the lens of `veil` = (colour times alpha, 1 - alpha) is laid over the sky.
  void draw(const glm::mat4& proj, const glm::mat4& view_rotation, float radius, glm::vec3 zenith, glm::vec3 horizon,
            const SkyLook& look, const GpuMesh& sphere, bool veiled = false, glm::vec4 veil = glm::vec4(0.0f));
  // Builds the program of that time of day if it is not yet built (`draw` would build it).
  void prepare(SkyTime time, bool veiled = false) { program(time, veiled); }

 private:
  struct Program {
    GLuint id = 0;
    GLint mvp = -1, zenith = -1, horizon = -1, disc_dir = -1, disc_color = -1, disc_size = -1, veil = -1;
  };
  Program& program(SkyTime time, bool veil);
  // One program a time of day, each built when first drawn: a bare grey sky costs less than a starry one.
  Program programs_[4][2];  // without and with a lens veil
};

}  // namespace window
