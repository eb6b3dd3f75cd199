// Reading the time of day from a sky's colours.
#include "frontends/window/view/SkyLook.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace window {

namespace {

// Towards a point of the sky at that compass angle (degrees from +z towards +x) and height.
glm::vec3 toward(float azimuth, float elevation) {
  const float a = glm::radians(azimuth), e = glm::radians(elevation);
  return {std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
}

// The sun stands behind the usual camera's left shoulder, so the backs of the buses it follows are lit.
constexpr float kSunAzimuth = 212.0f;

}  // namespace

SkyLook sky_look(glm::vec3 zenith, glm::vec3 horizon) {
  SkyLook look;
  const float brightness = glm::dot(zenith, glm::vec3(0.3f, 0.5f, 0.2f));
  const float colourful = std::max({zenith.r, zenith.g, zenith.b}) - std::min({zenith.r, zenith.g, zenith.b});
  if (brightness < 0.15f) {
    look.time = SkyTime::night;
  } else if (horizon.r - horizon.b > 0.3f && brightness < 0.5f) {
    look.time = SkyTime::dusk;  // an orange horizon under a darker sky
  } else if (colourful < 0.15f) {
    look.time = SkyTime::overcast;  // grey: snow clouds
  }
  switch (look.time) {
    case SkyTime::day:
      // High, so the street is bright; its disc is painted lower, where a chase camera's view can
      // reach it (a disc at the light's true height would always be above the picture).
      look.light_dir = -toward(kSunAzimuth, 57.0f);
      look.light_color = {1.0f, 0.97f, 0.9f};
      look.disc_dir = toward(kSunAzimuth, 12.0f);
      look.disc_color = {1.0f, 0.97f, 0.86f};
      break;
    case SkyTime::dusk:
      // Low and orange, and strong, so faces towards it glow while the tops of things dim.
      look.light_dir = -toward(kSunAzimuth, 16.0f);
      look.light_color = {1.45f, 0.95f, 0.6f};
      look.disc_dir = toward(kSunAzimuth, 5.0f);
      look.disc_color = {1.0f, 0.62f, 0.3f};
      look.blob = 0.6f;
      look.least_ambient = {0.3f, 0.27f, 0.27f};
      look.glow = 0.6f;
      break;
    case SkyTime::night:
      // A pale moon across the sky from where the sun set: a faint blue light, no sharp shadows.
      look.light_dir = -toward(kSunAzimuth - 150.0f, 40.0f);
      look.light_color = {0.42f, 0.48f, 0.65f};
      look.disc_dir = toward(kSunAzimuth - 150.0f, 14.0f);
      look.disc_color = {0.92f, 0.94f, 1.0f};
      look.sun = false;
      look.blob = 0.55f;
      look.least_ambient = {0.36f, 0.4f, 0.55f};
      look.glow = 1.0f;
      break;
    case SkyTime::overcast:
      // Light through cloud: from above and soft, no disc.
      look.light_dir = -toward(kSunAzimuth, 75.0f);
      look.light_color = {0.62f, 0.64f, 0.68f};
      look.disc_color = glm::vec3(0.0f);
      look.sun = false;
      look.blob = 0.6f;
      break;
  }
  return look;
}

}  // namespace window
