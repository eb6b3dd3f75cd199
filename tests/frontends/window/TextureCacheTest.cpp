// The mipmap levels made on the CPU: sizes down to 1x1 and the rounded 2x2 average; image names
// that stay inside the data folder.
#include "frontends/window/gl/TextureCache.h"

#include <gtest/gtest.h>

namespace {

// Takes one value per texel, row by row from the top left, and needs w * h of them. Red, green and
// blue all get the value and alpha gets 255, so an expected average can be stated as one number.
window::Pixels grey(int w, int h, std::initializer_list<int> values) {
  window::Pixels p;
  p.width = w;
  p.height = h;
  for (int v : values)
    for (int c = 0; c < 4; ++c) p.rgba.push_back(static_cast<std::uint8_t>(c == 3 ? 255 : v));
  return p;
}

TEST(TextureCacheTest, EachLevelIsTheRoundedAverageOfTwoByTwo) {
  // The first case is the rows 0 4 10 10 and 8 0 20 21: the left block sums to 12 and gives 3, the
  // right one to 61 and gives 15.25.
  const struct {
    window::Pixels in;
    int w, h;
    std::vector<int> out;
    const char* what;
  } cases[] = {
      {grey(4, 2, {0, 4, 10, 10, 8, 0, 20, 21}), 2, 1, {3, 15}, "two blocks side by side, 15.25 rounds down"},
      {grey(2, 2, {1, 2, 2, 2}), 1, 1, {2}, "1.75 rounds up"},
      {grey(2, 2, {0, 0, 1, 1}), 1, 1, {1}, "a half rounds up"},
      {grey(1, 2, {100, 200}), 1, 1, {150}, "a one-pixel-wide column keeps its width"},
      {grey(1, 1, {7}), 1, 1, {7}, "1x1 stays"},
  };
  for (const auto& c : cases) {
    const window::Pixels h = window::half_size(c.in);
    ASSERT_EQ(h.width, c.w) << c.what;
    ASSERT_EQ(h.height, c.h) << c.what;
    // Must stop the test on failure, since the loop below indexes the pixels without a check.
    ASSERT_EQ(h.rgba.size(), static_cast<std::size_t>(c.w * c.h * 4)) << c.what;
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(h.rgba[i * 4], c.out[i]) << c.what << ", pixel " << i;
      EXPECT_EQ(h.rgba[i * 4 + 3], 255) << c.what << ", alpha of pixel " << i;
    }
  }
}

TEST(TextureCacheTest, AGeneratedTextureHalvesDownToOnePixel) {
  window::Pixels p = window::make_texture("brick");
  int levels = 1;
  // Ends only once both sides are 1, so a level that failed to shrink would keep it running.
  while (p.width > 1 || p.height > 1) {
    const window::Pixels h = window::half_size(p);
    EXPECT_EQ(h.width, std::max(1, p.width / 2));
    EXPECT_EQ(h.height, std::max(1, p.height / 2));
    p = h;
    ++levels;
  }
  EXPECT_EQ(levels, 9) << "256 down to 1";
}

}  // namespace

// A path compares by its parts as written, so the "./" must survive in the result. "images/.."
// names the data folder itself and is refused along with the names that leave it.
TEST(TextureCacheTest, ImageNamesStayInsideTheDataFolder) {
  const std::filesystem::path data = "/game/data";
  EXPECT_EQ(window::data_image_path(data, "images/logo.png"), data / "images/logo.png");
  EXPECT_EQ(window::data_image_path(data, "images/./icons/play.png"), data / "images/./icons/play.png");
  for (const char* outside : {"../secret.png", "images/../../secret.png", "/etc/secret.png", "images/..", ""})
    EXPECT_FALSE(window::data_image_path(data, outside).has_value()) << outside;
}
