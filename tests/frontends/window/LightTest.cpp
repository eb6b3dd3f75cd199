// The light of the 3D view: the time of day read from the game's own skies.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "frontends/window/SkyLook.h"

namespace {

using window::SkyTime;

TEST(SkyLook, TheGamesSkiesReadAsTheirTimeOfDay) {
  struct Case {
    const char* sky;
    glm::vec3 zenith, horizon;
    SkyTime time;
  };
  // The horizon of a sky without one is its colour paled, as the renderer does.
  auto pale = [](glm::vec3 c) { return glm::mix(c, glm::vec3(0.93f, 0.94f, 0.96f), 0.45f); };
  const Case cases[] = {
      {"SkyDay", {0.55f, 0.75f, 0.95f}, pale({0.55f, 0.75f, 0.95f}), SkyTime::day},
      {"SkyDesert", {0.98f, 0.82f, 0.58f}, pale({0.98f, 0.82f, 0.58f}), SkyTime::day},
      {"GarageSky", {0.55f, 0.7f, 0.9f}, pale({0.55f, 0.7f, 0.9f}), SkyTime::day},
      {"PlaceDusk", {0.24f, 0.26f, 0.5f}, {0.98f, 0.6f, 0.38f}, SkyTime::dusk},
      {"PlaceNight", {0.02f, 0.03f, 0.09f}, {0.1f, 0.12f, 0.22f}, SkyTime::night},
      {"SkyNight", {0.04f, 0.05f, 0.12f}, {0.1f, 0.12f, 0.22f}, SkyTime::night},
      {"PlaceSnowfall", {0.64f, 0.68f, 0.74f}, {0.82f, 0.84f, 0.88f}, SkyTime::overcast},
      {"SkySnow", {0.78f, 0.82f, 0.88f}, pale({0.78f, 0.82f, 0.88f}), SkyTime::overcast},
  };
  for (const Case& c : cases) {
    const window::SkyLook look = window::sky_look(c.zenith, c.horizon);
    EXPECT_EQ(look.time, c.time) << c.sky;
    // Only a sun casts sharp shadows, and every light comes down from above the horizon.
    EXPECT_EQ(look.sun, c.time == SkyTime::day || c.time == SkyTime::dusk) << c.sky;
    EXPECT_LT(look.light_dir.y, -0.2f) << c.sky;
    EXPECT_NEAR(glm::length(look.light_dir), 1.0f, 1e-4f) << c.sky;
  }
}

}  // namespace
