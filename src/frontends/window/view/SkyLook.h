// What a sky says about the time of day: which light shines (sun, low sun, moon or none) and what
// the dome shows of it. Read from the sky's colours, so a sky a game script switches to at night
// or in a snow storm brings its own light without the scene saying so.
#pragma once
#include <glm/vec3.hpp>

namespace window {

enum class SkyTime { day, dusk, night, overcast };

struct SkyLook {
  SkyTime time = SkyTime::day;
  glm::vec3 light_dir{0.0f, -1.0f, 0.0f};  // the way the light travels, unit
  glm::vec3 light_color{1.0f};
  glm::vec3 disc_dir{0.0f, 1.0f, 0.0f};    // where the sun or moon is painted on the dome, unit
  glm::vec3 disc_color{1.0f};
  bool sun = true;  // a sun strong enough to cast sharp shadows
  float blob = 0.75f;  // how dark the soft patch under a vehicle is
  // The least ambient light the view shows: a game that puts out the ambient at night still means
  // a street to be seen, not a black screen.
  glm::vec3 least_ambient{0.0f};
  float glow = 0.0f;  // how strongly lit windows and signs painted in surfaces shine, 0 by day
};

// `zenith` and `horizon` are the sky's colours overhead and at the horizon.
SkyLook sky_look(glm::vec3 zenith, glm::vec3 horizon);

}  // namespace window
