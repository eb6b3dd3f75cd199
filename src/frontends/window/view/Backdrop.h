// The far land round a place, drawn on the sky: mountains, snowy peaks, dunes, hills or a town's
// skyline, hazed into the horizon, so a short view ends in land rather than in a bare fog line.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/gl/Gl.h"

namespace window {

class Backdrop {
 public:
  // Directions round the ring; each has its own stretch of outline.
  static constexpr int kSegments = 144;

  Backdrop() = default;
  ~Backdrop();
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  static bool known(std::string_view kind);
  // The outline's height at each segment's two ends, as a slope (rise over distance), in segment
  // order round the ring: 2 * kSegments values. Unknown kinds have none.
  static std::vector<float> outline(std::string_view kind);

  // Draws the ring round the eye just short of the far plane, after the opaque things (which hide
  // it) and before the sky dome (which it hides). `light` is what the land's colour is lit by,
  // `horizon` the fog's colour it hazes into; `veil` = (colour times alpha, 1 - alpha) over the lens.
  void draw(std::string_view kind, const glm::mat4& proj, const glm::mat4& view_rotation, glm::vec3 light,
            glm::vec3 horizon, glm::vec4 veil);
  // Builds the program if it is not yet built (`draw` would build it).
  void prepare();

 private:
  struct Ring {
    GLuint vbo = 0;
    GLsizei count = 0;
  };
  const Ring& ring(std::string_view kind);
  GLuint program_ = 0;
  GLint mvp_ = -1, light_ = -1, horizon_ = -1, veil_ = -1;
  std::map<std::string, Ring, std::less<>> rings_;
};

}  // namespace window
