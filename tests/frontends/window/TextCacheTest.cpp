// Texts of many sizes share one font a face, set to each text's size as it is drawn: a text must
// come out as if its size were the only one ever used.
#include "frontends/window/ui/TextCache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using window::Align;
using window::TextCache;

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

Surface draw(TextCache& cache, const char* text, int pixels, bool bold) {
  return {cache.draw(text, pixels, bold, Align::left, 0), SDL_FreeSurface};
}

bool same_pixels(const SDL_Surface& a, const SDL_Surface& b) {
  if (a.w != b.w || a.h != b.h) return false;
  for (int y = 0; y < a.h; ++y)
    if (std::memcmp(static_cast<const char*>(a.pixels) + y * a.pitch, static_cast<const char*>(b.pixels) + y * b.pitch,
                    static_cast<std::size_t>(a.w) * 4) != 0)
      return false;
  return true;
}

TEST(TextCacheTest, ATextDrawnAfterOthersOfOtherSizesIsAsIfDrawnFirst) {
  const struct {
    int pixels;
    bool bold;
  } sizes[] = {{18, false}, {40, false}, {18, true}, {27, true}, {12, false}};
  for (const auto& first : sizes) {
    TextCache fresh;
    const Surface alone = draw(fresh, "Next stop: 431 m", first.pixels, first.bold);
    ASSERT_TRUE(alone) << "no font to draw with";

    TextCache shared;
    for (const auto& other : sizes) draw(shared, "LEVEL 9", other.pixels, other.bold);
    const Surface after = draw(shared, "Next stop: 431 m", first.pixels, first.bold);
    ASSERT_TRUE(after);
    EXPECT_TRUE(same_pixels(*alone, *after)) << first.pixels << " px" << (first.bold ? " bold" : "") << ": " << alone->w
                                             << "x" << alone->h << " alone, " << after->w << "x" << after->h << " after";
  }
  // And a bigger size is really bigger.
  TextCache cache;
  const Surface small = draw(cache, "GAS", 16, true), big = draw(cache, "GAS", 48, true);
  EXPECT_GT(big->h, small->h * 2);
}

// However long a text and however large its font, its surface stays within the stated size (a
// 100,000-character text took 1.8 GB; 10 million crashed inside SDL_ttf), and a short one is whole.
TEST(TextCacheTest, AHostileTextIsClippedToABoundedSurface) {
  TextCache cache;
  const struct {
    const char* what;
    std::string text;
    int pixels, wrap;
  } cases[] = {
      {"100k words in a panel", [] { std::string t; while (t.size() < 100000) t += "word "; return t; }(), 28, 600},
      {"10M characters on one line", std::string(10000000, 'W'), 28, 0},
      {"lines and lines at the largest size", [] { std::string t; for (int i = 0; i < 5000; ++i) t += "A\n"; return t; }(), 400, 900},
      {"one unbroken word, narrow wrap", std::string(4000, 'm'), 400, 50},
      {"a wrap wider than the limit", std::string(4000, 'i'), 200, 1 << 20},
  };
  for (const auto& c : cases) {
    const Surface s{cache.draw(c.text, c.pixels, false, Align::left, c.wrap), SDL_FreeSurface};
    ASSERT_TRUE(s) << c.what;
    // A line's height of slack: the bound is worked out by lines, before drawing.
    EXPECT_LE(s->w, TextCache::kMaxTextPixels + c.pixels * 2) << c.what;
    EXPECT_LE(s->h, TextCache::kMaxTextPixels + c.pixels * 2) << c.what;
    EXPECT_GT(s->h, c.pixels) << c.what << ": clipped to nothing";
  }
  const Surface whole = draw(cache, "Next stop: 431 m", 28, false);
  TextCache other;
  const Surface again{other.draw("Next stop: 431 m", 28, false, Align::left, 4096), SDL_FreeSurface};
  ASSERT_TRUE(whole && again);
  EXPECT_TRUE(same_pixels(*whole, *again)) << "a short text is drawn as it was";
}

}  // namespace
