// The snow on the driving camera: flakes sink and drift, and come back in on the far side of their area.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <set>

#include "../../engine/EngineFixture.h"
#include "engine/render/Render.h"
#include "game/pick_drop_mode/Snowfall.h"

namespace {

class SnowfallTest : public EngineTest {
 protected:
  // A holder with one flake at `at`, in an area 2 m wide and 2 m high.
  engine::GameObject& flake_under(Snowfall*& snow, glm::vec3 at) {
    auto& holder = scene().create_object("Near");
    auto& flake = scene().create_object("Flake", &holder);
    flake.set_local_position(at);
    snow = &add<Snowfall>(holder);
    snow->area = {2.0f, 2.0f};
    return flake;
  }
};

TEST_F(SnowfallTest, FlakesSinkAndDriftThenWrapToTheOtherSide) {
  Snowfall* snow = nullptr;
  auto& flake = flake_under(snow, {0.0f, 0.9f, 0.5f});
  snow->fall_speed = 1.0f;
  snow->drift = 0.4f;
  frames(30);
  EXPECT_NEAR(flake.local_position().y, 0.4f, 1e-3);
  EXPECT_NEAR(flake.local_position().x, 0.2f, 1e-3);
  EXPECT_FLOAT_EQ(flake.local_position().z, 0.5f);
  // 2 s in it has sunk 2 m: out at the bottom, back in at the top.
  frames(90);
  EXPECT_NEAR(flake.local_position().y, 0.9f, 1e-3);
  EXPECT_NEAR(flake.local_position().x, 0.8f, 1e-3);
  // And out at the right, back in at the left.
  frames(45);
  EXPECT_NEAR(flake.local_position().x, -0.9f, 1e-3);
}

// Flakes of one size in the scene come out of many sizes, each drawn out along the way it falls: the
// faster it falls for its size, the longer.
TEST_F(SnowfallTest, FlakesTakeSizesOfTheirOwnAndAreDrawnOutAlongTheirWay) {
  auto& holder = scene().create_object("Near");
  for (int i = 0; i < 12; ++i) {
    auto& flake = scene().create_object("Flake", &holder);
    add<engine::Renderer>(flake).size = glm::vec3(0.03f);
  }
  Snowfall& snow = add<Snowfall>(holder);
  snow.fall_speed = 1.2f;
  snow.drift = 0.5f;
  frames(1);
  std::set<int> sizes;
  const glm::vec3 way = glm::normalize(glm::vec3(0.5f, -1.2f, 0.0f));
  for (engine::GameObject* flake : holder.children()) {
    const glm::vec3 scale = flake->local_scale();
    EXPECT_FLOAT_EQ(scale.x, scale.z);
    EXPECT_GE(scale.x, 0.55f);
    EXPECT_LE(scale.x, 1.5f);
    sizes.insert(static_cast<int>(std::lround(scale.x * 20.0f)));
    // 1.3 m/s for 0.025 s over its width.
    EXPECT_NEAR(scale.y / scale.x, 1.0f + 1.3f * 0.025f / (0.03f * scale.x), 1e-3f);
    const glm::vec3 long_axis = flake->local_rotation() * glm::vec3(0, 1, 0);
    EXPECT_NEAR(std::abs(glm::dot(long_axis, way)), 1.0f, 1e-4f);
  }
  EXPECT_GE(sizes.size(), 5u);
}

// Speeds far beyond the area (a slip in the data) must neither hang the frame nor lose the flake.
TEST_F(SnowfallTest, AnyFallSpeedLeavesTheFlakeInsideItsArea) {
  for (const float speed : {50.0f, -7.5e3f, 1e10f, -3e38f, std::numeric_limits<float>::infinity()}) {
    Snowfall* snow = nullptr;
    auto& flake = flake_under(snow, {0.3f, 0.2f, 0.0f});
    snow->fall_speed = speed;
    snow->drift = speed;
    frames(3);
    for (const float v : {flake.local_position().x, flake.local_position().y}) {
      EXPECT_TRUE(std::isfinite(v)) << speed;
      EXPECT_LE(std::abs(v), 1.0f) << speed;
    }
  }
}

}  // namespace
