// How the UI painter saves pixels without moving any: a text's texture holds only its inked part
// and is drawn where that part was in the whole box, and a rounded rectangle is cut into a cross at
// full cover and four corners that alone need the outline's distance.
#include "frontends/window/ui/UiPainter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using window::Align;
using window::TextCache;

// A see-through ABGR8888 surface with the given texels inked (partly opaque).
std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(int w, int h, const std::vector<glm::ivec2>& inked) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  auto* bytes = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // White in the colour channels everywhere, as the text renderer leaves it: only alpha counts.
      std::uint8_t* px = bytes + y * s->pitch + x * 4;
      px[0] = px[1] = px[2] = 255;
      px[3] = 0;
    }
  for (const glm::ivec2 p : inked) bytes[p.y * s->pitch + p.x * 4 + 3] = 40;
  return {s, SDL_FreeSurface};
}

TEST(UiPainterTest, AnInkedTexelLandsOnTheWindowPixelTheWholeBoxPutItOn) {
  const struct {
    int w, h;
    std::vector<glm::ivec2> inked;
    glm::ivec4 ink;  // x, y, w, h expected
    const char* what;
  } cases[] = {
      {60, 20, {{10, 4}, {31, 15}, {20, 9}}, {10, 4, 22, 12}, "ink in the middle"},
      {60, 20, {{0, 0}, {59, 19}}, {0, 0, 60, 20}, "ink in opposite corners keeps the whole box"},
      {60, 20, {{37, 0}}, {37, 0, 1, 1}, "one texel on the top edge"},
      {7, 30, {{6, 29}, {6, 12}}, {6, 12, 1, 18}, "a column at the right and bottom edges"},
  };
  // Item rectangles at odd and fractional places, so the box's own rounding shows.
  const glm::vec4 rects[] = {{100, 50, 240, 40}, {10.5f, 7.25f, 61.0f, 33.5f}, {0, 0, 30, 10}};
  for (const auto& c : cases) {
    auto s = surface(c.w, c.h, c.inked);
    TextCache::Texture t;
    t.id = 7;
    window::ink_bounds(*s, t);
    EXPECT_EQ(t.width, c.w) << c.what;
    EXPECT_EQ(t.height, c.h) << c.what;
    EXPECT_EQ(glm::ivec4(t.ink_x, t.ink_y, t.ink_w, t.ink_h), c.ink) << c.what;
    for (const Align align : {Align::left, Align::center, Align::right})
      for (const glm::vec4 r : rects) {
        // Where the untrimmed box went: aligned in the rectangle, on whole pixels.
        const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);
        const float bx = std::round(align == Align::left    ? r.x
                                    : align == Align::right ? r.x + r.z - w
                                                            : r.x + (r.z - w) * 0.5f);
        const float by = std::round(r.y + (r.w - h) * 0.5f);
        const glm::vec4 q = window::text_quad(t, align, r);
        EXPECT_EQ(q.z, static_cast<float>(c.ink.z)) << c.what;
        EXPECT_EQ(q.w, static_cast<float>(c.ink.w)) << c.what;
        for (const glm::ivec2 p : c.inked) {
          // The texel's place in the trimmed texture, drawn 1:1 from the quad's corner.
          const glm::vec2 at(q.x + static_cast<float>(p.x - t.ink_x), q.y + static_cast<float>(p.y - t.ink_y));
          EXPECT_EQ(at, glm::vec2(bx + static_cast<float>(p.x), by + static_cast<float>(p.y)))
              << c.what << ", align " << static_cast<int>(align) << ", rect x " << r.x;
        }
      }
  }

  auto blank = surface(40, 12, {});
  TextCache::Texture t;
  window::ink_bounds(*blank, t);
  EXPECT_EQ(t.width, 40);
  EXPECT_EQ(t.ink_w, 0) << "a text of spaces has nothing to draw";
  EXPECT_EQ(t.ink_h, 0);
}

// Sums a rectangle list's area and checks that its members do not overlap.
float area(const window::RoundedParts::List& a, const window::RoundedParts::List& b) {
  std::vector<glm::vec4> all(a.begin(), a.end());
  all.insert(all.end(), b.begin(), b.end());
  float sum = 0.0f;
  for (std::size_t i = 0; i < all.size(); ++i) {
    sum += (all[i].z - all[i].x) * (all[i].w - all[i].y);
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const bool apart = all[i].z <= all[j].x || all[j].z <= all[i].x || all[i].w <= all[j].y || all[j].w <= all[i].y;
      EXPECT_TRUE(apart) << "parts " << i << " and " << j << " overlap";
    }
  }
  return sum;
}

TEST(UiPainterTest, ARoundedRectangleIsItsCornersAndACrossThatCoverItExactly) {
  const struct {
    glm::vec4 rect;
    float radius;
    int inside;  // how many cross parts; 0: drawn whole
    const char* what;
  } cases[] = {
      {{480, 312, 320, 96}, 10, 3, "a button"},
      {{0, 0, 90, 110}, 10, 3, "at the window's corner"},
      {{35, 525, 170, 170}, 85, 0, "a circle is all corners: drawn whole"},
      {{35, 525, 170, 172}, 85, 2, "nearly a circle: slivers left and right between the corners"},
      {{20, 400, 200, 40}, 20, 1, "a pill, round ends as tall as it is"},
      {{20, 400, 200, 40}, 60, 1, "a radius past half the height is cut to it"},
      {{10.5f, 20, 100, 50}, 10, 0, "an edge between pixels: its antialiased row needs the outline"},
      {{10, 20, 100, 50.5f}, 10, 0, "a bottom edge between pixels"},
      {{10, 20, 100, 50}, 0.25f, 0, "a radius under half a pixel softens the straight edges too"},
  };
  for (const auto& c : cases) {
    const window::RoundedParts parts = window::rounded_parts(c.rect, c.radius);
    EXPECT_EQ(parts.inside.n, c.inside) << c.what;
    if (c.inside == 0) {
      EXPECT_TRUE(parts.corners.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(area(parts.inside, parts.corners), c.rect.z * c.rect.w) << c.what;
    const float r = std::min(c.radius, std::min(c.rect.z, c.rect.w) * 0.5f);
    ASSERT_EQ(parts.corners.n, 4) << c.what;
    for (const glm::vec4 e : parts.corners) {
      EXPECT_EQ(e.z - e.x, r) << c.what;
      EXPECT_EQ(e.w - e.y, r) << c.what;
      // Each corner square touches two of the rectangle's edges.
      EXPECT_TRUE(e.x == c.rect.x || e.z == c.rect.x + c.rect.z) << c.what;
      EXPECT_TRUE(e.y == c.rect.y || e.w == c.rect.y + c.rect.w) << c.what;
    }
    // The cross keeps every pixel centre at least half a pixel inside the outline, where the
    // outline's distance gives full cover.
    for (const glm::vec4 e : parts.inside) {
      const bool in_column = e.x >= c.rect.x + r && e.z <= c.rect.x + c.rect.z - r;
      const bool in_row = e.y >= c.rect.y + r && e.w <= c.rect.y + c.rect.w - r;
      EXPECT_TRUE(in_column || in_row) << c.what;
    }
  }
}

}  // namespace
