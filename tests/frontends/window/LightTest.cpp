// The light of the 3D view: the box the sun's shadow map covers. (The time of day read from the
// game's own skies is tested on their pictures, in WindowFrontEndTest.)
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "frontends/window/view/ShadowBox.h"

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
