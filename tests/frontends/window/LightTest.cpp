// The light of the 3D view: the time of day read from the game's own skies, and the box the sun's
// shadow map covers.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "frontends/window/view/ShadowBox.h"
#include "frontends/window/view/SkyLook.h"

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
    // After dark the street stays readable however low the game puts the ambient (track level 4
    // puts it out), and lit windows shine; by day nothing shines by itself.
    const bool dark = c.time == SkyTime::night || c.time == SkyTime::dusk;
    EXPECT_EQ(look.glow > 0.0f, dark) << c.sky;
    if (dark) {
      EXPECT_GT(glm::dot(look.least_ambient, glm::vec3(0.3f, 0.5f, 0.2f)), 0.25f) << c.sky;
    } else {
      EXPECT_EQ(look.least_ambient, glm::vec3(0.0f)) << c.sky;
    }
  }
}

}  // namespace

// The sun's shadow box from a chase camera 12 m behind and 4.5 m above a bus, for roads in several
// directions and a high and a low sun.
TEST(ShadowBox, HoldsTheBusAndWhatCastsOnItAndKeepsItsTexelsStill) {
  const window::ShadowBox box;
  const glm::vec3 suns[] = {glm::normalize(glm::vec3(0.35f, -1.0f, 0.55f)), glm::normalize(glm::vec3(-0.5f, -0.28f, -0.8f))};
  for (const glm::vec3 light : suns) {
    for (float heading = 0.0f; heading < 360.0f; heading += 45.0f) {
      const float a = glm::radians(heading);
      const glm::vec3 ahead(std::sin(a), 0.0f, std::cos(a)), side(ahead.z, 0.0f, -ahead.x);
      const glm::vec3 bus(30.0f, 2.0f, -40.0f);
      const glm::vec3 eye = bus - ahead * 12.0f + glm::vec3(0.0f, 4.5f, 0.0f);
      const glm::vec3 forward = glm::normalize(bus + glm::vec3(0.0f, 1.5f, 0.0f) - eye);
      const glm::mat4 vp = box.fit(eye, forward, light);
      auto inside = [&](glm::vec3 p) {
        const glm::vec4 c = vp * glm::vec4(p, 1.0f);
        return std::fabs(c.x) <= 1.0f && std::fabs(c.y) <= 1.0f && std::fabs(c.z) <= 1.0f;
      };
      for (float x : {-1.25f, 1.25f})
        for (float y : {0.0f, 3.2f})
          for (float z : {-5.0f, 5.0f}) EXPECT_TRUE(inside(bus + side * x + glm::vec3(0.0f, y, 0.0f) + ahead * z)) << heading;
      // A rooftop 30 m up towards the sun still casts onto the bus.
      EXPECT_TRUE(inside(bus - light * (30.0f / -light.y))) << heading;

      // Moving the camera a little moves the map by whole texels only, so shadow edges hold still.
      const glm::mat4 moved = box.fit(eye + ahead * 0.37f + side * 0.11f, forward, light);
      const glm::vec4 p = vp * glm::vec4(bus, 1.0f), q = moved * glm::vec4(bus, 1.0f);
      const float texel = 2.0f / static_cast<float>(box.texels);
      for (float d : {(q.x - p.x) / texel, (q.y - p.y) / texel}) EXPECT_NEAR(d, std::round(d), 0.02f) << heading;
    }
  }
}
