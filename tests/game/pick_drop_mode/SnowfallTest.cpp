// The snow on the driving camera: flakes sink and drift, and come back in on the far side of their area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../engine/EngineFixture.h"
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
