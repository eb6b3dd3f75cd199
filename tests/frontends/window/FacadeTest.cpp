// The far land round a place and the painted facades: outlines that close round the ring and stay
// low on the sky, glass that marks itself to shine after dark and walls that do not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontends/window/view/Backdrop.h"
#include "frontends/window/gl/Textures.h"

namespace {

using window::Backdrop;

TEST(Backdrop, EachKindsOutlineClosesRoundTheRingAndStaysLow) {
  for (const char* kind : {"mountains", "peaks", "hills", "dunes", "skyline"}) {
    ASSERT_TRUE(Backdrop::known(kind)) << kind;
    const std::vector<float> h = Backdrop::outline(kind);
    ASSERT_EQ(h.size(), 2u * Backdrop::kSegments) << kind;
    float top = 0.0f;
    for (float v : h) {
      EXPECT_GT(v, 0.0f) << kind;
      top = std::max(top, v);
    }
    // Under 14 degrees: land on the horizon, not a wall over the road.
    EXPECT_LT(top, 0.25f) << kind;
    const bool blocks = std::string(kind) == "skyline";
    bool steps = false;
    for (int i = 0; i < Backdrop::kSegments; ++i) {
      const float right = h[static_cast<std::size_t>(2 * i + 1)];
      const float next_left = h[static_cast<std::size_t>((2 * i + 2) % h.size())];
      if (!blocks) {
        EXPECT_NEAR(right, next_left, 1e-5f) << kind << " at segment " << i;
      }
      if (std::fabs(right - next_left) > 0.005f) steps = true;
    }
    // A town's skyline is blocks with upright sides; land is one unbroken line.
    EXPECT_EQ(steps, blocks) << kind;
  }
  EXPECT_FALSE(Backdrop::known(""));
  EXPECT_TRUE(Backdrop::outline("sea").empty());
}

TEST(Facades, WallsTileAndOnlyTheirLitGlassShines) {
  for (const char* name : {"house_plaster", "house_brick", "house_boards", "chalet", "adobe", "curtain", "shopfront", "door"}) {
    ASSERT_TRUE(window::is_known_texture(name)) << name;
    ASSERT_TRUE(window::is_painted_surface(name)) << name;
    const window::Pixels p = window::make_texture(name);
    ASSERT_EQ(p.width, 256) << name;
    auto at = [&](int x, int y, int c) { return static_cast<int>(p.rgba[(static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 4 + c]); };
    int shining = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) shining += at(x, y, 3) < 128;
    const double share = shining / 65536.0;
    // Some glass is lit, most of the wall is not.
    EXPECT_GT(share, 0.01) << name;
    EXPECT_LT(share, 0.6) << name;
    // The wall round the glass never shines: the tile's corner is wall on every facade but the door's frame.
    EXPECT_EQ(at(0, 128, 3), 255) << name;
  }
  // The lamps' pool: full in the middle, nothing at the edge.
  const window::Pixels glow = window::make_texture("glow");
  EXPECT_GT(glow.rgba[(32 * 64 + 32) * 4 + 3], 240);
  EXPECT_EQ(glow.rgba[3], 0);
}

}  // namespace
